// fr3render TEMPLATE.fr3 [--data DATA.json] [--dump OUT.txt] [--pdf OUT.pdf]: loads a template,
// binds a data document as the program does, prepares the report with its script and writes the text dump
// ("-" for standard output) and the PDF. Exit 0 when the preparation succeeded; 1 with the diagnostics on
// standard error. --png DIR [--dpi N] also writes each page as DIR/page-0001.png at N dpi (96).
// fr3render --fp3 FILE.fp3 takes the pages of a prepared report the preview saved instead.
#include "DocumentBinding.h"

#include "report/engine/Engine.h"
#include "report/pages/PreparedReportFile.h"
#include "report/pages/TextDump.h"
#include "report/pdf/ReportPdf.h"
#include "report/render/PageImages.h"
#include "report/script/ScriptedPreparation.h"
#include "report/text/Fonts.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

namespace {

struct Options {
    std::string templatePath;
    std::optional<std::string> preparedPath; // --fp3
    std::optional<std::string> dataPath;
    std::optional<std::string> dumpPath;
    std::optional<std::string> pdfPath;
    std::optional<std::string> pngFolder;
    double dpi = 96;
};

std::optional<Options> readOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--data" && hasValue)
            options.dataPath = argv[++i];
        else if (argument == "--dump" && hasValue)
            options.dumpPath = argv[++i];
        else if (argument == "--pdf" && hasValue)
            options.pdfPath = argv[++i];
        else if (argument == "--fp3" && hasValue)
            options.preparedPath = argv[++i];
        else if (argument == "--png" && hasValue)
            options.pngFolder = argv[++i];
        else if (argument == "--dpi" && hasValue) {
            char* end = nullptr;
            options.dpi = std::strtod(argv[++i], &end);
            if (*end != '\0' || !(options.dpi >= 10 && options.dpi <= 2400))
                return std::nullopt;
        } else if (argument.rfind("--", 0) != 0 && options.templatePath.empty())
            options.templatePath = argument;
        else
            return std::nullopt;
    }
    // Either a template (with its data) or a prepared report.
    if (options.templatePath.empty() == !options.preparedPath || (options.preparedPath && options.dataPath))
        return std::nullopt;
    return options;
}

std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool writeText(const std::string& path, const std::string& text) {
    if (path == "-") {
        std::fwrite(text.data(), 1, text.size(), stdout);
        return true;
    }
    std::ofstream out(path, std::ios::binary);
    out << text;
    return bool(out);
}

// The page images need Qt's font machinery, hence an application object (offscreen without a display).
bool writePngPages(const velkaro::report::PreparedReport& report, const std::string& folder, double dpi,
                   char* program) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    char* qtArgv[] = {program, nullptr};
    QGuiApplication application(qtArgc, qtArgv);
    try {
        velkaro::report::render::writeReportImages(report, QString::fromStdString(folder),
                                                   velkaro::report::render::ImageFormat::Png, dpi);
        return true;
    } catch (const velkaro::Error& error) {
        std::fprintf(stderr, "png: %s\n", error.what());
        return false;
    }
}

// The dump, the PDF and the page images the options ask for; false when one cannot be written.
bool writeOutputs(const velkaro::report::PreparedReport& report, const Options& options, char* program) {
    using namespace velkaro::report;
    if (options.dumpPath && !writeText(*options.dumpPath, dumpText(report))) {
        std::fprintf(stderr, "%s: no se puede escribir\n", options.dumpPath->c_str());
        return false;
    }
    if (options.pdfPath) {
        std::ofstream out(*options.pdfPath, std::ios::binary);
        if (!out) {
            std::fprintf(stderr, "%s: no se puede escribir\n", options.pdfPath->c_str());
            return false;
        }
        try {
            for (const std::string& warning : pdf::writePdf(report, {}, out))
                std::fprintf(stderr, "pdf: %s\n", warning.c_str());
        } catch (const velkaro::Error& error) {
            std::fprintf(stderr, "pdf: %s\n", error.what());
            return false;
        }
    }
    if (options.pngFolder && !writePngPages(report, *options.pngFolder, options.dpi, program))
        return false;
    if (!options.dumpPath)
        std::printf("%zu páginas\n", report.pages.size());
    return true;
}

int renderPreparedFile(const Options& options, char* program) {
    using namespace velkaro::report;
    const auto bytes = readFile(*options.preparedPath);
    if (!bytes) {
        std::fprintf(stderr, "%s: no se puede leer\n", options.preparedPath->c_str());
        return 1;
    }
    text::FontLibrary fonts;
    text::TextLayouter layouter(fonts);
    try {
        const PreparedReport report = loadPreparedReport(*bytes, layouter);
        return writeOutputs(report, options, program) ? 0 : 1;
    } catch (const PreparedReportError& error) {
        std::fprintf(stderr, "%s: %s\n", options.preparedPath->c_str(), error.what());
        return 1;
    }
}

} // namespace

int main(int argc, char** argv) {
    using namespace velkaro::report;
    const auto options = readOptions(argc, argv);
    if (!options) {
        std::fprintf(
            stderr, "uso: fr3render PLANTILLA.fr3 [--data DATOS.json] [--dump SALIDA.txt] [--pdf SALIDA.pdf] "
                    "[--png CARPETA [--dpi N]]\n       fr3render --fp3 INFORME.fp3 [--dump SALIDA.txt] "
                    "[--pdf SALIDA.pdf] [--png CARPETA [--dpi N]]\n");
        return 2;
    }
    if (options->preparedPath)
        return renderPreparedFile(*options, argv[0]);
    const auto bytes = readFile(options->templatePath);
    if (!bytes) {
        std::fprintf(stderr, "%s: no se puede leer\n", options->templatePath.c_str());
        return 1;
    }
    Report report;
    report.setDatasetScope(DatasetScope::ReportLists);
    if (!report.load(*bytes)) {
        for (const auto& error : report.loadErrors())
            std::fprintf(stderr, "aviso al cargar: %s\n", error.describe().c_str());
    }
    std::vector<std::unique_ptr<TUserDataset>> datasets;
    if (options->dataPath) {
        auto document = readFile(*options->dataPath);
        if (!document) {
            std::fprintf(stderr, "%s: no se puede leer\n", options->dataPath->c_str());
            return 1;
        }
        std::vector<std::string> messages;
        bindDataDocument(report, std::move(*document), datasets, messages);
        for (const std::string& message : messages)
            std::fprintf(stderr, "datos: %s\n", message.c_str());
    }

    text::FontLibrary fonts;
    ScriptedPreparation preparation(report, fonts);
    const PreparationResult result = preparation.prepare();
    for (const ReportDiagnostic& diagnostic : result.diagnostics.entries())
        std::fprintf(stderr, "%s\n", diagnostic.describe().c_str());
    // The prepared pages hold their own values: the data goes before the outputs are written, so
    // that a long report's data and its PDF are not in memory together.
    datasets.clear();
    if (!writeOutputs(result.report, *options, argv[0]))
        return 1;
    switch (result.outcome) {
    case PreparationOutcome::Prepared:
        return 0;
    case PreparationOutcome::Cancelled:
        std::fprintf(stderr, "preparación cancelada\n");
        return 1;
    case PreparationOutcome::Failed:
        return 1;
    }
    return 1;
}
