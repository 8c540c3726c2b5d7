// Start-to-exit time of whole jobs on the demo web application: template and data over loopback,
// the data bound, the report prepared once, the program ended. Prints figures per report.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

int freeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = -1;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

bool accepts(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

pid_t spawn(const std::vector<std::string>& arguments, bool quiet) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

} // namespace

int main(int argc, char** argv) {
    const std::string program = argc > 1 ? argv[1] : VELKARO_PROGRAM;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("VELKARO_ANSWER_MODALS", "accept", 1); // nothing may wait for a hand

    const int port = freeLoopbackPort();
    const pid_t server =
        spawn({"php", "-S", "127.0.0.1:" + std::to_string(port), "-t", VELKARO_SERVER_DIR}, true);
    if (server < 0) {
        std::fprintf(stderr, "cannot start php (package php-cli)\n");
        return 1;
    }
    bool up = false;
    for (int i = 0; i < 200 && !up; ++i) {
        up = accepts(port);
        if (!up)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    int result = up ? 0 : 1;
    if (!up)
        std::fprintf(stderr, "the demo server did not answer on port %d\n", port);

    const char* reports[] = {"p=1&f=factura", "p=0&f=clientes", "p=0&f=etiquetas"};
    for (const char* query : reports) {
        if (result != 0)
            break;
        const std::string url = "qlx3://127.0.0.1:" + std::to_string(port) + "/app/fr3.php?" + query;
        std::vector<double> milliseconds;
        for (int i = 0; i <= runs; ++i) { // the first run warms the server's database up
            const auto start = std::chrono::steady_clock::now();
            const pid_t pid = spawn({program, url}, true);
            int status = 0;
            if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
                WEXITSTATUS(status) != 0) {
                std::fprintf(stderr, "%s: the program failed (status %d)\n", query, status);
                result = 1;
                break;
            }
            if (i > 0)
                milliseconds.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                        .count());
        }
        if (result != 0)
            break;
        std::sort(milliseconds.begin(), milliseconds.end());
        std::printf("job without a mode on the demo %s (%d runs): median %.1f ms, min %.1f ms, max %.1f ms\n",
                    query, runs, milliseconds[milliseconds.size() / 2], milliseconds.front(),
                    milliseconds.back());
    }
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    std::printf("peak RSS of one run: %.1f MB\n", usage.ru_maxrss / 1024.0);

    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    return result;
}
