/*
 * Runs the demo web application on PHP's built-in server as a child process on a loopback port,
 * and starts the benchmarked program the same way. The constructor picks a free port, spawns php
 * on it and polls with connection attempts until it answers; the destructor terminates and reaps
 * it. commandUrl only builds addresses for that port, so they lead somewhere only once up() is
 * true. median is a helper the benchmarks share for their timings.
 */
#include "DemoServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

extern char** environ;

namespace velkaro::bench {
namespace {

// Binding to port 0 (the zero-initialised sin_port) lets the kernel pick a free port, read back
// with getsockname; the socket is closed at once so that php can bind the same number. Returns -1
// if bind or getsockname fails.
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

} // namespace

pid_t spawn(const std::vector<std::string>& arguments, bool quiet, int errorPipe) {
    // The argv entries point into the caller's strings, which stay alive for the whole spawn call.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    } else if (errorPipe >= 0) {
        posix_spawn_file_actions_adddup2(&actions, errorPipe, 2);
    }
    pid_t pid = 0;
    // posix_spawnp looks argv[0] up on the PATH, and the child inherits this process's
    // environment, including the variables main set before spawning.
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

DemoServer::DemoServer(const std::string& serverDir) : port_(freeLoopbackPort()) {
    pid_ = spawn({"php", "-S", "127.0.0.1:" + std::to_string(port_), "-t", serverDir}, true);
    // Up to 200 attempts 25 ms apart, about five seconds; a failed spawn skips the wait entirely
    // and leaves up_ false.
    for (int i = 0; pid_ > 0 && i < 200 && !up_; ++i) {
        up_ = accepts(port_);
        if (!up_)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
}

DemoServer::~DemoServer() {
    if (pid_ > 0) {
        // SIGTERM followed by a blocking wait, so the php process is reaped before the object goes
        // away.
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

std::string DemoServer::commandUrl(const std::string& query) const {
    return "qlx3://127.0.0.1:" + std::to_string(port_) + "/app/fr3.php?" + query;
}

// Empty input gives 0; an even count gives the upper middle, so {4, 1, 3, 2} sorts to 1, 2, 3, 4
// and returns 3.
double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace velkaro::bench
