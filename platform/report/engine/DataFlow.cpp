/*
 * Prepares the report: run goes through the report pages that are not subreport pages, in order,
 * sets page counters and each numbering run's page total, and printReportPage prints each page's
 * master data bands and its summary. printDataBand walks a band's rows through DataRows. It prints
 * the header, opens and closes groups when a group condition changes, prints each row with its
 * details through printDataRow (which calls printDataBand again for each detail), and then prints
 * the child's filler rows, the group footers and the footer. Position, keeps, reprinted headers,
 * the outline path and the stack of datasets being walked are members of Preparation, shared by
 * all these calls.
 */
#include "report/engine/Preparation.h"
#include "report/language/LanguageError.h"

#include <algorithm>

namespace velkaro::report {

namespace {

// A dataset that never reports its end would keep a preparation going for ever.
constexpr int64_t kMaximumRows = 10'000'000;

// TillPageEnds needs no count; the other modes need a positive ToNRows.
bool fillsRows(const BandNode& child) {
    return child.fillRows > 0 || child.fillMode == FillRowsMode::TillPageEnds;
}

} // namespace

// The rows of a data band: its dataset, or RowCount rows without one. Dataset failures end the
// preparation with a diagnostic naming the dataset.
struct Preparation::DataRows {
    Preparation& preparation;
    BandNode& band;
    // Row position for bands without a dataset; bands with one also keep it in step.
    int64_t index = 0;

    [[nodiscard]] bool usesDataset() const { return band.dataset != nullptr; }

    // A PreparationFailed from a nested fail passes through unchanged. Any other Error becomes a
    // failure that names the band and its dataset.
    template <typename Operation> auto guarded(Operation operation) -> decltype(operation()) {
        try {
            return operation();
        } catch (const PreparationFailed&) {
            throw;
        } catch (const Error& error) {
            preparation.fail(std::string(band.component->name()), band.datasetName,
                             "el conjunto de datos «" + band.datasetName + "» falló: " + error.what());
        }
    }
    void first() {
        index = 0;
        if (usesDataset())
            guarded([&] { band.dataset->first(); });
    }
    void next() {
        ++index;
        if (usesDataset())
            guarded([&] { band.dataset->next(); });
    }
    void prior() {
        --index;
        if (usesDataset())
            guarded([&] { band.dataset->prior(); });
    }
    // Without a dataset, RowCount 3 gives rows at index 0, 1 and 2, and the end at 3.
    bool end() {
        if (usesDataset())
            return guarded([&] { return band.dataset->endOfData(); });
        return index >= band.options.rowCount;
    }
};

Preparation::Preparation(PreparationSetup& setup, bool finalPass, PreparedReport& out)
    : setup_(setup), finalPass_(finalPass), out_(out), context_(setup.host, setup.host, setup.rules) {}

// Counters start at 1 on every pass. The total pages are known only on the final pass, from the
// pages the earlier pass counted.
void Preparation::run() {
    PageCounters& counters = setup_.host.counters();
    counters.page = 1;
    counters.pageNumber = 1;
    counters.line = 1;
    counters.lineNumber = 1;
    counters.finalPass = finalPass_;
    counters.totalPages = finalPass_ ? setup_.countedPages : 0;
    // Aggregates of every band start here, before StartReport, so band-level restarts below begin
    // from a started state.
    for (const auto& node : setup_.tree.nodes)
        setup_.host.startAggregates(*node);
    try {
        if (setup_.events)
            raise(ReportEvent::StartReport, setup_.report.root());
        // TotalPages# counts the pages of a numbering run: from one ResetPageNumbers to the next.
        std::vector<bool> startsRun;
        // One entry per layout walked below, in the same order, so that index layoutIndex fits
        // both.
        for (const PageBands& layout : setup_.tree.pages)
            if (!layout.isSubreportPage)
                startsRun.push_back(layout.setup.resetPageNumbers);
        // Per-layout counts are used only when there is one for each layout; otherwise every run
        // gets the whole report's count.
        const bool countedPerLayout = setup_.countedPagesPerLayout.size() == startsRun.size();
        std::vector<PageBands*> layouts;
        for (PageBands& layout : setup_.tree.pages)
            if (!layout.isSubreportPage)
                layouts.push_back(&layout);
        size_t layoutIndex = 0;
        for (PageBands* next : layouts) {
            PageBands& layout = *next;
            // Only after a page has been printed, so the first layout keeps the numbering set
            // above.
            if (layout.setup.resetPageNumbers && anyPage_)
                counters.pageNumber = 0;
            if (finalPass_ && !countedPerLayout) {
                counters.totalPagesNumber = setup_.countedPages;
            } else if (finalPass_ && (layoutIndex == 0 || startsRun[layoutIndex])) {
                int64_t run = setup_.countedPagesPerLayout[layoutIndex];
                for (size_t i = layoutIndex + 1; i < startsRun.size() && !startsRun[i]; ++i)
                    run += setup_.countedPagesPerLayout[i];
                counters.totalPagesNumber = run;
            }
            const size_t before = out_.pages.size();
            // The page stays open when the next layout continues on it.
            const bool nextGoesOn =
                layoutIndex + 1 < layouts.size() && layouts[layoutIndex + 1]->printOnPreviousPage;
            printReportPage(layout, layout.printOnPreviousPage && anyPage_, nextGoesOn);
            // One entry per layout, in the same order as startsRun.
            pagesPerLayout_.push_back(int64_t(out_.pages.size() - before));
            ++layoutIndex;
        }
        if (setup_.events)
            raise(ReportEvent::StopReport, setup_.report.root());
    } catch (const PreparationStopped&) {
        // The page being filled still gets its footer.
        if (anyPage_ && layout_)
            finishPage(true);
    } catch (const PreparationFailed&) {
        // These two are caught before the Error handler, so they leave run as they came.
        throw;
    } catch (const PreparationCancelled&) {
        throw;
    } catch (const Error& error) {
        // Failures of variables, aggregates and conditions.
        fail({}, {}, error.what());
    }
}

// Reprinted headers and keeps belong to one layout and are reset for each.
void Preparation::printReportPage(PageBands& layout, bool onPreviousPage, bool leaveOpen) {
    layout_ = &layout;
    firstPageOfLayout_ = true;
    reprint_.clear();
    keeps_.clear();
    if (onPreviousPage)
        continuePage();
    else
        startPage();
    for (BandNode* master : layout.masters)
        printDataBand(*master);
    if (layout.reportSummary)
        printBand(*layout.reportSummary);
    if (!leaveOpen)
        finishPage(true);
}

// Returns whether the band printed; callers add the outline entries of data bands and group
// headers only when it did.
bool Preparation::printBand(BandNode& band) {
    // A band that does not print takes its child with it unless PrintChildIfInvisible is set.
    if (!beforePrint(band)) {
        if (band.child && band.options.printChildIfInvisible)
            printChild(band);
        return false;
    }
    // A band with its own Width keeps it; otherwise it takes the content width.
    const float width =
        band.component->hasAttribute("Width") ? float(band.component->width()) : contentWidth();
    RenderedBand rendered = renderBand(band, width);
    // KeepChild: the keep opens before the band is placed and closes after the child, so both move
    // to a new page together. A 0 id means no keep.
    const int keep = band.options.keepChild && band.child ? beginKeep() : 0;
    place(band, std::move(rendered));
    // Data bands and group headers add their entries in printDataRow and openGroups, where the
    // entry opens a level.
    if (band.outline && !isDataBand(band.kind) && band.kind != BandKind::GroupHeader)
        addOutline(band, false);
    if (band.hasSubreports)
        printSubreports(band);
    if (setup_.events)
        raise(ReportEvent::AfterPrint, *band.component);
    if (band.child)
        printChild(band);
    endKeep(keep);
    return true;
}

// A child with ToNRows after a data band fills only after the last row. After a footer or header
// it fills at once, counting the rows its data band printed.
void Preparation::printChild(BandNode& band) {
    BandNode& child = *band.child;
    if (!fillsRows(child)) {
        printBand(child);
        return;
    }
    if (isDataBand(band.kind))
        return; // after the last row (printDataBand)
    fillWithChild(child, band.dataBand ? band.dataBand->rowsInRun : 0, 0);
}

// Count prints the rows still missing: ToNRows 10 after 4 rows gives 6, and never fewer than 0.
// AddToCount prints ToNRows more. TillPageEnds runs up to the cap and stops when the child has no
// height, a new page has begun, or one more copy plus reserve would pass bottom_. The reserve
// keeps room for the footer.
void Preparation::fillWithChild(BandNode& child, int64_t rowsPrinted, float reserve) {
    // A child that takes no room would fill a page for ever.
    constexpr int64_t kMaximumFillRows = 100'000;
    int64_t times = kMaximumFillRows;
    if (child.fillMode == FillRowsMode::Count)
        times = std::max<int64_t>(0, child.fillRows - rowsPrinted);
    else if (child.fillMode == FillRowsMode::AddToCount)
        times = child.fillRows;
    const size_t startPage = out_.pages.size();
    for (int64_t i = 0; i < std::min(times, kMaximumFillRows); ++i) {
        checkCancel();
        if (child.fillMode == FillRowsMode::TillPageEnds &&
            (child.height <= 0 || out_.pages.size() != startPage ||
             y_ + float(child.height) + reserve > bottom_))
            break;
        printBand(child);
    }
}

// Entries are made only on the final pass, pointing at the last page and at the top of the band
// just printed.
bool Preparation::addOutline(BandNode& band, bool opensLevel) {
    if (!finalPass_ || !band.outline)
        return false;
    std::string title;
    try {
        title = valueToText(band.outline->evaluate(context_), setup_.rules.settings());
    } catch (const Error& error) {
        fail(std::string(band.component->name()), band.outline->text(), error.what());
    }
    // New entries go into the innermost open level, or the top level when none is open.
    std::vector<OutlineEntry>& level = outlinePath_.empty() ? out_.outline : *outlinePath_.back();
    level.push_back({std::move(title), uint32_t(out_.pages.size() - 1), lastBandTop_, {}});
    // An entry that opens a level takes the following entries as its children until the caller
    // closes the level; the return value tells it to.
    if (opensLevel)
        outlinePath_.push_back(&level.back().children);
    return opensLevel;
}

void Preparation::printSubreports(BandNode& band) {
    // A subreport that prints itself (directly or through others) would never end.
    constexpr int kMaximumDepth = 8;
    // The depth of subreports that are printing right now is capped at 8.
    if (subreportDepth_ >= kMaximumDepth)
        fail(std::string(band.component->name()), {}, "subinformes anidados demasiado hondo");
    const float bandTop = lastBandTop_;
    const float bandBottom = y_;
    float bottom = bandBottom;
    const int startPage = int(out_.pages.size());
    // Every visible subreport object starts at its own left and top on the band, as long as no
    // page has been added since the band. After a page break, it goes on where the previous one
    // ended.
    for (const CompiledObject& object : band.objects) {
        if (object.kind != CompiledKind::Subreport || !object.visible || !object.subreport)
            continue;
        const float savedOffset = xOffset_;
        ++subreportDepth_;
        xOffset_ += object.box.left;
        // Every subreport of the band starts at its own place on the band's page.
        y_ = int(out_.pages.size()) == startPage ? bandTop + object.box.top : y_;
        PageBands& sub = *object.subreport;
        if (sub.reportTitle)
            printBand(*sub.reportTitle);
        for (BandNode* master : sub.masters)
            printDataBand(*master);
        if (sub.reportSummary)
            printBand(*sub.reportSummary);
        xOffset_ = savedOffset;
        --subreportDepth_;
        // On the band's page, the lowest bottom of all subreports wins; after a page break, the
        // latest position does.
        bottom = int(out_.pages.size()) == startPage ? std::max(bottom, y_) : y_;
    }
    y_ = bottom;
}

void Preparation::printFooter(BandNode& footer, bool keepWithLastRow) {
    int keep = 0;
    // The keep begins at the mark of the last row, so the footer and that row move to the next
    // page together. This is done only when the row is on the current page.
    if (keepWithLastRow && lastRowMark_.page + 1 == out_.pages.size()) {
        keep = nextKeepId_++;
        keeps_.push_back(lastRowMark_);
        keeps_.back().id = keep;
    }
    printBand(footer);
    endKeep(keep);
}

bool Preparation::detailsHaveRows(BandNode& band) {
    // When every detail shares its master's dataset, none can be empty, so the row prints.
    if (std::all_of(band.details.begin(), band.details.end(),
                    [](const BandNode* detail) { return detail->sharesMasterDataset; }))
        return true; // no detail to be empty
    for (BandNode* detail : band.details) {
        if (detail->sharesMasterDataset)
            continue;
        DataRows rows{*this, *detail};
        // Details with no dataset and no RowCount have no rows and are passed over.
        if (!detail->dataset && detail->options.rowCount <= 0)
            continue;
        rows.first();
        if (!rows.end())
            return true;
    }
    return false;
}

void Preparation::printDataBand(BandNode& band) {
    // A named dataset that no dataset matches is a failure, not an empty band.
    if (!band.dataset && !band.datasetName.empty())
        fail(std::string(band.component->name()), band.datasetName,
             "no existe el conjunto de datos «" + band.datasetName + "»");
    if (!band.dataset && band.options.rowCount <= 0)
        return;
    // The diagnostic is added once per band, and the band is skipped on every row.
    if (band.dataset && std::find(walking_.begin(), walking_.end(), band.dataset) != walking_.end()) {
        // A subreport's band over a dataset an enclosing band is walking would move its rows.
        if (std::find(noted_.begin(), noted_.end(), &band) == noted_.end()) {
            noted_.push_back(&band);
            setup_.diagnostics.add(
                {std::string(band.component->name()), band.datasetName,
                 "la banda recorre un conjunto de datos que ya recorre otra banda que la contiene; "
                 "no se imprime",
                 DiagnosticStage::Evaluate});
        }
        return;
    }
    walking_.push_back(band.dataset);
    // Pops the dataset on every way out, the empty return and exceptions included.
    struct Walking {
        std::vector<Dataset*>& stack;
        ~Walking() { stack.pop_back(); }
    } walking{walking_};
    DataRows rows{*this, band};
    band.rowsInRun = 0;
    rows.first();
    // An empty band prints neither its header nor its footer.
    if (rows.end())
        return;
    PageCounters& counters = setup_.host.counters();
    // Restored at the end, so the enclosing band's Line# goes on from where it was.
    const int64_t savedLine = counters.line, savedLineNumber = counters.lineNumber;
    for (BandNode* owner : {band.header, band.footer}) {
        if (owner)
            setup_.host.startAggregates(*owner);
    }
    // The header keep closes after the first row, so the header never stands alone at a page's
    // foot.
    int headerKeep = band.header && band.options.keepHeader ? beginKeep() : 0;
    if (band.header) {
        printBand(*band.header);
        if (band.header->options.reprintOnNewPage)
            reprint_.push_back(band.header);
    }
    std::vector<Variant> groupValues(band.groups.size());
    bool firstRow = true;
    int64_t row = 0;
    while (!rows.end()) {
        checkCancel();
        if (row >= kMaximumRows)
            fail(std::string(band.component->name()), band.datasetName,
                 "el conjunto de datos «" + band.datasetName + "» no llega nunca a su final");
        // Index of the outermost group whose value changed, 0 on the first row. With groups
        // [Country, City], a row where only City changes gives 1: the City footer closes, and a
        // new City header opens. A group without a condition gives an empty value every row, so it
        // never changes after the first row.
        size_t changed = band.groups.size();
        std::vector<Variant> values(band.groups.size());
        for (size_t i = 0; i < band.groups.size(); ++i) {
            if (band.groups[i]->condition)
                values[i] = band.groups[i]->condition->evaluate(context_);
            if (changed == band.groups.size() &&
                (firstRow || compareValues(values[i], groupValues[i], setup_.rules) != Ordering::Equal))
                changed = i;
        }
        if (!firstRow && changed < band.groups.size()) {
            // Footers print with the last row of their group current.
            rows.prior();
            closeGroups(band, changed);
            rows.next();
        }
        if (changed < band.groups.size()) {
            openGroups(band, changed);
            counters.line = 0;
        }
        groupValues = std::move(values);
        ++row;
        band.rowsInRun = row;
        ++counters.line;
        counters.lineNumber = row;
        printDataRow(band, row);
        if (firstRow) {
            endKeep(headerKeep);
            headerKeep = 0;
        }
        firstRow = false;
        rows.next();
    }
    bool anyFooter = band.footer != nullptr;
    for (BandNode* group : band.groups)
        anyFooter = anyFooter || group->groupFooter;
    const bool filling = band.child && fillsRows(*band.child);
    // Footers and filler rows print with the last row current.
    if (anyFooter || filling)
        rows.prior();
    if (filling)
        fillWithChild(*band.child, row, band.footer ? float(band.footer->height) : 0.0f);
    // All groups close, innermost first.
    closeGroups(band, 0);
    if (band.header && band.header->options.reprintOnNewPage)
        std::erase(reprint_, band.header);
    if (band.footer)
        printFooter(*band.footer, band.options.keepFooter);
    for (BandNode* owner : {band.header, band.footer}) {
        if (owner)
            setup_.host.endAggregates(*owner);
    }
    counters.line = savedLine;
    counters.lineNumber = savedLineNumber;
}

void Preparation::printDataRow(BandNode& band, int64_t row) {
    (void)row;
    if (!band.details.empty() && !band.options.printIfDetailEmpty && !detailsHaveRows(band))
        return;
    // While the master's row prints its details show their first row, as a detail query refreshed
    // for the new master row would (not the end the previous row's walk left them at).
    for (BandNode* detail : band.details) {
        if (detail->dataset && !detail->sharesMasterDataset)
            DataRows{*this, *detail}.first();
    }
    // The position before the row, used by printFooter to keep the footer with the last row.
    lastRowMark_ = {out_.pages.size() - 1, page().items.size(), y_, column_};
    // The keep covers the row and all its details.
    const int keep = band.options.keepTogether && !band.details.empty() ? beginKeep() : 0;
    setup_.host.accumulate(band, band.visible, context_);
    // A row with details opens an outline level that holds the details' entries.
    const bool outlined = printBand(band) && addOutline(band, !band.details.empty());
    PageCounters& counters = setup_.host.counters();
    // Each detail walk resets the counters, so the master's values are restored after the details.
    const int64_t line = counters.line, lineNumber = counters.lineNumber;
    if (setup_.events && !band.details.empty())
        raise(ReportEvent::MasterDetail, *band.component);
    for (BandNode* detail : band.details) {
        if (!detail->sharesMasterDataset)
            printDataBand(*detail);
    }
    counters.line = line;
    counters.lineNumber = lineNumber;
    if (outlined && !band.details.empty())
        closeOutline();
    endKeep(keep);
}

// Opens groups from the changed one inward. Each starts the aggregates of its header and footer,
// opens its keep and its outline level, and joins the reprinted headers when RepeatOnNewPage is
// set.
void Preparation::openGroups(BandNode& band, size_t from) {
    for (size_t i = from; i < band.groups.size(); ++i) {
        BandNode& group = *band.groups[i];
        setup_.host.startAggregates(group);
        if (group.groupFooter)
            setup_.host.startAggregates(*group.groupFooter);
        groupKeeps_[&group] = group.options.keepTogether ? beginKeep() : 0;
        groupOutlines_[&group] = printBand(group) && addOutline(group, true);
        if (group.options.reprintOnNewPage)
            reprint_.push_back(&group);
    }
}

// Innermost first: with three groups and from 1, group 2 closes, then group 1, so inner footers
// print above outer ones.
void Preparation::closeGroups(BandNode& band, size_t from) {
    for (size_t i = band.groups.size(); i > from; --i) {
        BandNode& group = *band.groups[i - 1];
        if (group.options.reprintOnNewPage)
            std::erase(reprint_, &group);
        if (group.groupFooter)
            printFooter(*group.groupFooter, false);
        setup_.host.endAggregates(group);
        if (group.groupFooter)
            setup_.host.endAggregates(*group.groupFooter);
        endKeep(groupKeeps_[&group]);
        if (groupOutlines_[&group])
            closeOutline();
    }
}

} // namespace velkaro::report
