// What the job benchmarks share: the demo web application on PHP's built-in server (loopback)
// and the program started as a child process.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace velkaro::bench {

// A child process from argv[0] on the PATH; its standard output and error go to /dev/null when
// quiet, or its standard error to `errorPipe` (the write end) when that is not -1. -1 on failure.
pid_t spawn(const std::vector<std::string>& arguments, bool quiet, int errorPipe = -1);

// The demo server of `serverDir` on a free loopback port; stops it (its pid) when it goes.
class DemoServer {
public:
    explicit DemoServer(const std::string& serverDir);
    ~DemoServer();
    DemoServer(const DemoServer&) = delete;
    DemoServer& operator=(const DemoServer&) = delete;

    // False when php did not start or did not answer within five seconds.
    [[nodiscard]] bool up() const { return up_; }
    [[nodiscard]] int port() const { return port_; }
    // The command URL of the demo's template script with `query`.
    [[nodiscard]] std::string commandUrl(const std::string& query) const;

private:
    pid_t pid_ = -1;
    int port_ = -1;
    bool up_ = false;
};

// Sorted copy's median.
double median(std::vector<double> values);

} // namespace velkaro::bench
