// fr3data TEMPLATE.fr3 [--rows N]: prints a data document for the template, with N rows (3 by
// default) for every dataset it names and a parameter for every variable it uses.
#include "DataDocument.h"
#include "TemplateUsage.h"

#include "base/CodePage.h"
#include "report/language/FunctionRegistry.h"
#include "report/model/Report.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Upper bound for --rows, quoted in its error message.
constexpr int kMaximumRows = 10'000'000;

// Prints the synopsis; exit status 2 marks every argument error.
int usage() {
    std::fprintf(stderr, "uso: fr3data PLANTILLA.fr3 [--rows N]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    const char* path = nullptr;
    int rows = 3;
    for (int i = 1; i < argc; ++i) {
        // Without a following value, --rows falls through to the else branch, since it starts with
        // '-', and ends in usage.
        if (std::strcmp(argv[i], "--rows") == 0 && i + 1 < argc) {
            const std::string_view text(argv[++i]);
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), rows);
            // The whole text must parse: "12x" stops end short and is rejected, as are negatives
            // and counts over the maximum.
            if (error != std::errc() || end != text.data() + text.size() || rows < 0 || rows > kMaximumRows) {
                std::fprintf(stderr, "fr3data: --rows espera un número de 0 a %d\n", kMaximumRows);
                return 2;
            }
        } else if (path == nullptr && argv[i][0] != '-') {
            // Only the first non-dash argument is taken as the template; a second reaches usage().
            path = argv[i];
        } else {
            return usage();
        }
    }
    if (path == nullptr)
        return usage();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: no se puede leer\n", path);
        return 2;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    velkaro::report::Report report;
    if (!report.load(bytes)) {
        std::fprintf(stderr, "%s: la plantilla tiene errores:\n", path);
        for (const auto& error : report.loadErrors())
            std::fprintf(stderr, "  %s\n", error.describe().c_str());
        // Load errors alone are not fatal: with anything built under the root the document is
        // still written; only an empty tree exits with 1.
        if (report.root().childCount() == 0)
            return 1;
    }
    const velkaro::report::FunctionRegistry functions = velkaro::report::standardFunctions();
    const std::string document =
        velkaro::tools::writeDataDocument(velkaro::tools::collectTemplateUsage(report, functions), rows);
    std::fwrite(document.data(), 1, document.size(), stdout);
    // A failed flush turns into exit status 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
}
