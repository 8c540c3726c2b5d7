/*
 * Turns a loaded report into prepared pages. It builds the band tree from the report root and
 * binds each data band to its dataset. It flags detail bands that repeat an ancestor's dataset. It
 * then compiles variables, band objects and page backgrounds through an EngineHost and an
 * ObjectCompiler, and runs one or two Preparation passes. The tree, host, compiler and setup are
 * shared by both passes. The counting pass passes only its page counts, and the aggregate finals
 * the host records, to the final pass.
 */
#include "report/engine/Engine.h"

#include "base/AsciiCase.h"
#include "report/engine/BandTree.h"
#include "report/engine/CompiledObject.h"
#include "report/engine/EngineHost.h"
#include "report/engine/ObjectCompiler.h"
#include "report/engine/Preparation.h"
#include "report/text/TextLayout.h"

#include <algorithm>

namespace velkaro::report {

namespace {

// Bands find their dataset by the user name the template gives (DataSetName), else by the
// component name (DataSet), when the preparation starts: datasets made after the load count.
void bindDatasets(BandTree& tree, Report& report) {
    for (const auto& node : tree.nodes) {
        if (!isDataBand(node->kind) || node->component == nullptr)
            continue;
        const Component& band = *node->component;
        // A dataset name already on the node is kept. Otherwise the last available dataset whose
        // component name matches supplies its user name. With no match, the component name itself
        // becomes the lookup name.
        if (node->datasetName.empty() && !band.datasetComponentName().empty()) {
            for (Dataset* dataset : report.availableDatasets()) {
                if (dataset->componentName() == band.datasetComponentName())
                    node->datasetName = dataset->userName();
            }
            if (node->datasetName.empty())
                node->datasetName = std::string(band.datasetComponentName());
        }
        if (!node->datasetName.empty())
            node->dataset = report.findAvailableDataset(node->datasetName);
    }
}

// Depth-first walk in which masters holds the datasets of the band's ancestors, and a band whose
// dataset appears there is flagged and reported. The band's own dataset is pushed, even when null,
// which the check never matches. It is popped after its details, so siblings are compared only
// against their common ancestors.
void markSharedDatasets(BandNode& band, std::vector<const Dataset*>& masters, DiagnosticList& diagnostics) {
    band.sharesMasterDataset =
        band.dataset && std::find(masters.begin(), masters.end(), band.dataset) != masters.end();
    if (band.sharesMasterDataset)
        diagnostics.add(
            {std::string(band.component->name()), band.datasetName,
             "la banda de detalle recorre el mismo conjunto de datos que su maestra; no se imprime",
             DiagnosticStage::Evaluate});
    masters.push_back(band.dataset);
    for (BandNode* detail : band.details)
        markSharedDatasets(*detail, masters, diagnostics);
    masters.pop_back();
}

// Points each subreport object at the subreport page named by its Page attribute, compared
// ignoring ASCII case. With several matches the last page wins; with none the pointer is left as
// it was. hasSubreports is only ever switched on.
void linkSubreports(BandNode& band, BandTree& tree) {
    for (CompiledObject& object : band.objects) {
        if (object.kind != CompiledKind::Subreport)
            continue;
        const std::string_view pageName = object.component->attribute("Page");
        for (PageBands& page : tree.pages) {
            if (page.isSubreportPage && equalsIgnoreAsciiCase(page.page->name(), pageName))
                object.subreport = &page;
        }
        band.hasSubreports = band.hasSubreports || object.subreport != nullptr;
    }
}

PreparedReportInformation readInformation(const Report& report) {
    const ReportInformation information = report.information();
    PreparedReportInformation result;
    result.name = information.name;
    // The title repeats the report name; the subject comes from the description.
    result.title = information.name;
    result.author = information.author;
    result.subject = information.description;
    return result;
}

} // namespace

ReportEngine::ReportEngine(Report& report, text::FontLibrary& fonts, const FunctionRegistry& functions)
    : report_(report), fonts_(fonts), functions_(functions) {}

ReportEngine::~ReportEngine() = default;

PreparationResult ReportEngine::prepare() {
    PreparationResult result;
    result.report.fonts = &fonts_;
    result.report.information = readInformation(report_);

    BandTree tree = buildBandTree(report_.root());
    bindDatasets(tree, report_);
    for (const PageBands& page : tree.pages) {
        // Each page starts with an empty ancestor list, so datasets are compared only within that
        // page's master-detail chains.
        std::vector<const Dataset*> masters;
        for (BandNode* master : page.masters)
            markSharedDatasets(*master, masters, result.diagnostics);
    }
    EngineHost host(report_, tree, functions_);
    host.setScriptGlobals(scriptGlobals_);
    host.compileVariables(result.diagnostics);
    ObjectCompiler compiler(host, fonts_, result.report, result.diagnostics);
    for (const auto& node : tree.nodes) {
        compiler.compileBand(*node);
        // Each node is linked right after its own compileBand call, since linkSubreports reads the
        // compiled objects on that node.
        linkSubreports(*node, tree);
    }
    for (PageBands& page : tree.pages)
        compiler.compilePageBackground(page);

    text::TextLayouter layouter(fonts_);
    // countedPages starts at 0; only the counting pass below sets it and the per-layout counts.
    PreparationSetup setup{report_,   tree, host, layouter, result.diagnostics, progress_, events_, control_,
                           &compiler, {},   0,    {}};
    const EngineOptions options = report_.engineOptions();
    // EngineHost derives the same null and division-by-zero rules from the same options in its
    // constructor.
    setup.rules.options.nulls =
        options.convertNulls ? NullConversion::ToEmptyValue : NullConversion::KeepNull;
    setup.rules.options.divisionByZero =
        options.ignoreDivisionByZero ? DivisionByZero::GivesZero : DivisionByZero::Error;

    // Handlers reach the pass that runs them; they are told when it is over, however it ends.
    struct Attached {
        PreparationControlListener* listener;
        // Declared after the Preparation it refers to, so it is destroyed first. preparationEnded
        // therefore runs while the pass still exists, including when run() throws.
        Attached(PreparationControlListener* control, Preparation& pass) : listener(control) {
            if (listener)
                listener->preparationStarted(pass);
        }
        ~Attached() {
            if (listener)
                listener->preparationEnded();
        }
    };
    // Only PreparationFailed and PreparationCancelled are caught; any other exception leaves
    // prepare(). If the counting pass throws, the final pass never runs and passes stays 0.
    try {
        if (options.doublePass) {
            // The counting pass builds into a throwaway report; only its page count and
            // pagesPerLayout reach the final pass. startPass(true) clears the recorded aggregate
            // finals, and startPass(false) keeps them for bands printed before their rows.
            PreparedReport counting;
            host.startPass(true);
            Preparation pass(setup, false, counting);
            const Attached attached(control_, pass);
            pass.run();
            setup.countedPages = int64_t(counting.pages.size());
            setup.countedPagesPerLayout = pass.pagesPerLayout();
            result.passes = 1;
        }
        host.startPass(false);
        Preparation pass(setup, true, result.report);
        const Attached attached(control_, pass);
        pass.run();
        // Gives 1 with a single pass, and 2 after a counting pass.
        ++result.passes;
    } catch (const PreparationFailed&) {
        result.outcome = PreparationOutcome::Failed;
    } catch (const PreparationCancelled&) {
        result.outcome = PreparationOutcome::Cancelled;
    }
    return result;
}

} // namespace velkaro::report
