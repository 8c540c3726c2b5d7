// Runs the built program as the web page does (one argument), headless, with its modal windows
// answered through the program's one seam for that (VELKARO_ANSWER_MODALS), which also writes
// each of them to standard error.
#pragma once

#include "LoopbackHttpServer.h"

#include <QStringList>

#include <string>
#include <vector>

namespace velkaro::testing {

struct ModalWindow {
    std::string className;
    std::string caption;
    std::string text;
};

struct ProgramRun {
    bool finished = false;
    int exitCode = -1;
    std::vector<ModalWindow> modals;
    std::string otherOutput;
    double seconds = 0; // from start to exit
};

// answer "accept" or "reject"; nullptr: no display and no answer chosen, as on a machine without a
// screen. The program is killed after timeoutMs (finished stays false).
ProgramRun runProgram(const QStringList& arguments, const char* answer = "accept", int timeoutMs = 30000);

// The command URL of a path and query on the server.
std::string commandUrl(const LoopbackHttpServer& server, const std::string& pathAndQuery);

} // namespace velkaro::testing
