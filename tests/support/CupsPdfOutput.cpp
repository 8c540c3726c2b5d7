/*
 * Finds the folder cups-pdf writes into, from its configuration, and polls it until a finished PDF
 * for a given print job shows up. waitForJobFile reads the folder again on each attempt through
 * cupsPdfFolder, and takes a file only once completePdf gets a page count from pdfinfo.
 */
#include "CupsPdfOutput.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace velkaro::testing {
namespace {

// pdfinfo reads a page count only once the backend has written the whole file.
bool completePdf(const std::filesystem::path& file) {
    // The path is single-quoted for the shell, and error output is thrown away.
    const std::string command = "pdfinfo '" + file.string() + "' 2>/dev/null";
    // If popen fails the pipe is null, the loop never runs, and the file counts as incomplete.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string text;
    std::array<char, 4096> buffer{};
    size_t got = 0;
    while (pipe && (got = fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0)
        text.append(buffer.data(), got);
    return text.find("Pages:") != std::string::npos;
}

} // namespace

std::filesystem::path cupsPdfFolder() {
    std::ifstream config("/etc/cups/cups-pdf.conf");
    // Falls back to this default when the configuration is missing or has no Out line; if there
    // are several, the last one wins.
    std::string line, folder = "/var/spool/cups-pdf/${USER}";
    while (std::getline(config, line))
        if (line.rfind("Out ", 0) == 0)
            folder = line.substr(4);
    const char* home = std::getenv("HOME");
    if (const size_t at = folder.find("${HOME}"); at != std::string::npos)
        folder.replace(at, 7, home ? home : "/root");
    return folder;
}

std::filesystem::path waitForJobFile(int job) {
    const std::string suffix = "-job_" + std::to_string(job) + ".pdf";
    // 600 attempts 100 ms apart wait about a minute.
    for (int attempt = 0; attempt < 600; ++attempt) {
        std::error_code error;
        // The error_code form gives an empty listing for a missing folder instead of throwing.
        for (const auto& entry : std::filesystem::directory_iterator(cupsPdfFolder(), error)) {
            const std::string name = entry.path().filename().string();
            if (name.size() > suffix.size() &&
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
                completePdf(entry.path()))
                return entry.path();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // An empty path means no complete file appeared in time.
    return {};
}

} // namespace velkaro::testing
