// Start-to-exit time of whole jobs on the demo web application: template and data over loopback,
// the data bound, the report prepared once, the program ended. Prints figures per report.
#include "DemoServer.h"

#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using velkaro::bench::DemoServer;

int main(int argc, char** argv) {
    // The program path and run count may come from the arguments; a count below 1, or text that
    // atoi cannot read, becomes 1.
    const std::string program = argc > 1 ? argv[1] : VELKARO_PROGRAM;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    // A platform that is already set is kept; otherwise the offscreen platform lets the program
    // run without a display.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("VELKARO_ANSWER_MODALS", "accept", 1); // nothing may wait for a hand

    const DemoServer server(VELKARO_SERVER_DIR);
    if (!server.up()) {
        std::fprintf(stderr, "the demo server (php, package php-cli) did not answer on port %d\n",
                     server.port());
        return 1;
    }
    int result = 0;
    // Query strings for the demo's template script, one timed report each.
    const char* reports[] = {"p=1&f=factura", "p=0&f=clientes", "p=0&f=etiquetas"};
    for (const char* query : reports) {
        const std::string url = server.commandUrl(query);
        std::vector<double> milliseconds;
        // runs + 1 starts per report with the first discarded, so 10 runs means 11 starts.
        for (int i = 0; i <= runs; ++i) { // the first run warms the server's database up
            const auto start = std::chrono::steady_clock::now();
            const pid_t pid = velkaro::bench::spawn({program, url}, true);
            int status = 0;
            // A failed spawn, a failed wait or a nonzero exit stops every remaining report and
            // makes the exit code 1.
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
        // After sorting, the median is the upper middle: with 10 runs, the sixth fastest.
        std::sort(milliseconds.begin(), milliseconds.end());
        std::printf("job without a mode on the demo %s (%d runs): median %.1f ms, min %.1f ms, max %.1f ms\n",
                    query, runs, milliseconds[milliseconds.size() / 2], milliseconds.front(),
                    milliseconds.back());
    }
    rusage usage{};
    // RUSAGE_CHILDREN reports the largest child that has been waited for; the php server is reaped
    // only in the destructor after this, so its memory is not in the figure.
    getrusage(RUSAGE_CHILDREN, &usage);
    std::printf("peak RSS of one run: %.1f MB\n", usage.ru_maxrss / 1024.0);
    return result;
}
