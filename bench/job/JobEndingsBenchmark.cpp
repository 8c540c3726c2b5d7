// What a user waits for on the demo invoice over loopback: from the program's start to its preview
// being on screen (show mode), and to the PDF having arrived at a cups-pdf queue (print mode on a
// named printer). Prints the median, minimum and maximum of each.
#include "CupsPdfOutput.h"
#include "DemoServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using velkaro::bench::DemoServer;
using velkaro::testing::cupsPdfFolder;

namespace {

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Start to the line the program's modal-window seam writes when the preview is up (it looks every
// 20 ms, so the figure may be up to 20 ms late). The seam then closes the preview; the program ends.
double startToPreview(const std::string& program, const std::string& url) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    const auto start = Clock::now();
    const pid_t pid = velkaro::bench::spawn({program, url}, false, pipeEnds[1]);
    close(pipeEnds[1]);
    double shown = -1;
    std::string output;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0) {
        output.append(buffer, static_cast<size_t>(got));
        if (shown < 0 && output.find("modal\tvelkaro::report::preview::PreviewWindow") != std::string::npos)
            shown = millisecondsSince(start);
    }
    close(pipeEnds[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return shown;
}

std::set<std::string> filesIn(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        names.insert(entry.path().filename().string());
    return names;
}

// A PDF is complete once its last bytes hold the end-of-file marker.
bool completePdf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    const std::streamoff size = in.tellg();
    if (size < 16)
        return false;
    const std::streamoff tail = std::min<std::streamoff>(size, 64);
    in.seekg(size - tail);
    std::string end(static_cast<size_t>(tail), '\0');
    in.read(end.data(), tail);
    return end.find("%%EOF") != std::string::npos;
}

// Start to a new complete PDF named after the job in the cups-pdf folder; gives up after 60 s.
double startToPrintedPdf(const std::string& program, const std::string& url, const std::string& jobName) {
    const fs::path folder = cupsPdfFolder();
    const std::set<std::string> before = filesIn(folder);
    const auto start = Clock::now();
    const pid_t pid = velkaro::bench::spawn({program, url}, true);
    if (pid < 0)
        return -1;
    double arrived = -1;
    while (arrived < 0 && millisecondsSince(start) < 60000) {
        for (const std::string& name : filesIn(folder))
            if (!before.count(name) && name.rfind(jobName, 0) == 0 && completePdf(folder / name))
                arrived = millisecondsSince(start);
        if (arrived < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return arrived;
}

void printFigures(const char* what, int runs, const std::vector<double>& milliseconds) {
    std::printf("%s (%d runs): median %.1f ms, min %.1f ms, max %.1f ms\n", what, runs,
                velkaro::bench::median(milliseconds),
                *std::min_element(milliseconds.begin(), milliseconds.end()),
                *std::max_element(milliseconds.begin(), milliseconds.end()));
}

} // namespace

int main(int argc, char** argv) {
    const std::string program = argc > 1 ? argv[1] : VELKARO_PROGRAM;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const std::string printer = argc > 3 ? argv[3] : "Oficina_Ventas";
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("VELKARO_ANSWER_MODALS", "accept", 1); // nothing may wait for a hand

    const DemoServer server(VELKARO_SERVER_DIR);
    if (!server.up()) {
        std::fprintf(stderr, "the demo server (php, package php-cli) did not answer on port %d\n",
                     server.port());
        return 1;
    }
    std::vector<double> preview, printed;
    for (int i = 0; i <= runs; ++i) { // the first run warms the server's database up
        const double shown = startToPreview(program, server.commandUrl("p=1&f=factura&show=1"));
        if (shown < 0) {
            std::fprintf(stderr, "show mode: no preview, or the program failed\n");
            return 1;
        }
        if (i > 0)
            preview.push_back(shown);
    }
    printFigures("demo invoice, start to preview shown", runs, preview);

    const std::string queueCheck = "lpstat -p '" + printer + "' >/dev/null 2>&1";
    if (std::system(queueCheck.c_str()) != 0) {
        std::printf("print mode not measured: no cups-pdf queue %s (./run test sets it up)\n",
                    printer.c_str());
        return 0;
    }
    for (int i = 0; i <= runs; ++i) {
        const double arrived = startToPrintedPdf(
            program, server.commandUrl("p=1&f=factura&print=1&printer=" + printer), "factura");
        if (arrived < 0) {
            std::fprintf(stderr,
                         "print mode: no PDF from the cups-pdf queue %s in %s (./run test sets it up)\n",
                         printer.c_str(), cupsPdfFolder().c_str());
            return 1;
        }
        if (i > 0)
            printed.push_back(arrived);
    }
    printFigures(("demo invoice, start to PDF arrived at " + printer).c_str(), runs, printed);
    return 0;
}
