#pragma once

#include "report/engine/BandTree.h"
#include "report/engine/CompiledObject.h"
#include "report/engine/EngineHost.h"
#include "report/engine/ObjectCompiler.h"
#include "report/engine/PreparationControl.h"
#include "report/engine/ProgressSink.h"
#include "report/language/Diagnostics.h"
#include "report/language/Expression.h"
#include "report/language/ReportEvents.h"
#include "report/pages/PreparedPage.h"
#include "report/text/TextLayout.h"

#include <unordered_map>
#include <vector>

namespace velkaro::report {

// What both passes of a preparation share.
struct PreparationSetup {
    Report& report;
    BandTree& tree;
    EngineHost& host;
    text::TextLayouter& layouter;
    DiagnosticList& diagnostics;
    ProgressSink* progress = nullptr;
    ReportEvents* events = nullptr;                // nullptr: nobody listens, and nothing is read again
    PreparationControlListener* control = nullptr; // told of each pass; nullptr for none
    ObjectCompiler* compiler = nullptr;            // reads again what listeners change
    ValueRules rules;
    // From the counting pass: pages in all, and per report page.
    int64_t countedPages = 0;
    std::vector<int64_t> countedPagesPerLayout;
};

// An error that ends the preparation; its diagnostic is already in the list.
class PreparationFailed : public Error {
public:
    using Error::Error;
};
// The progress sink asked to stop.
struct PreparationCancelled {};
// A handler ended the report (Engine.StopReport): the pass ends with what it printed.
struct PreparationStopped {};

// A band instance: items relative to the band's top-left corner, and its height.
struct RenderedBand {
    std::vector<PageItem> items;
    float height = 0;
};

// One pass over the report pages. The counting pass lays out only what can change a band's
// height; the final pass makes every item.
class Preparation final : public PreparationControl {
public:
    Preparation(PreparationSetup& setup, bool finalPass, PreparedReport& out);

    // Throws PreparationFailed or PreparationCancelled; the pages made so far stay in out.
    void run();
    [[nodiscard]] const std::vector<int64_t>& pagesPerLayout() const { return pagesPerLayout_; }

    // --- what handlers may ask while it runs (PreparationControl.cpp) ---
    [[nodiscard]] bool finalPass() const override { return finalPass_; }
    [[nodiscard]] double currentY() const override { return double(y_ - margins_.top); }
    [[nodiscard]] double currentX() const override;
    void setCurrentY(double y) override;
    [[nodiscard]] double freeSpace() const override;
    [[nodiscard]] double pageHeight() const override;
    [[nodiscard]] double pageWidth() const override;
    [[nodiscard]] int64_t pageNumber() const override;
    [[nodiscard]] int64_t totalPages() const override;
    void newPage() override;
    void newColumn() override;
    void showBand(std::string_view bandName) override;
    void stopReport() override { stopped_ = true; }
    [[nodiscard]] bool stopped() const override { return stopped_; }
    [[nodiscard]] Variant variable(std::string_view name) override;
    void setVariable(std::string_view name, const Variant& value) override;
    [[nodiscard]] SystemVariableSource& systemVariables() override { return setup_.host; }
    [[nodiscard]] ProgressSink* progress() override { return setup_.progress; }

private:
    struct KeepMark {
        size_t page;
        size_t item;
        float y;
        int column;
        int id = 0;
    };
    struct DataRows;

    // --- walking the bands (DataFlow.cpp) ---
    // onPreviousPage: PrintOnPreviousPage, the page goes on below what is on the last page;
    // leaveOpen: the next report page goes on there, so this one's last page is not finished.
    void printReportPage(PageBands& page, bool onPreviousPage, bool leaveOpen);
    void printDataBand(BandNode& band);
    void printDataRow(BandNode& band, int64_t row);
    void openGroups(BandNode& band, size_t from);
    void closeGroups(BandNode& band, size_t from);
    bool detailsHaveRows(BandNode& band);
    // Prints a band and its child bands in the flow; false when it was not visible.
    bool printBand(BandNode& band);
    // The band's child band; one that fills rows (ToNRows) waits for the data band's last row.
    void printChild(BandNode& band);
    // reserve: room kept below the filling rows (the data band's footer, with TillPageEnds).
    void fillWithChild(BandNode& child, int64_t rowsPrinted, float reserve);
    void printFooter(BandNode& footer, bool keepWithLastRow);
    // Adds the band's OutlineText entry where the band was placed, under the open entries; with
    // opensLevel the entry takes what follows until closeOutline(). False when nothing was added.
    bool addOutline(BandNode& band, bool opensLevel);
    void closeOutline() { outlinePath_.pop_back(); }
    // The subreports of a band just placed: their pages' bands flow from each object's place.
    void printSubreports(BandNode& band);

    // Raises OnBeforePrint for a band and reads back what a handler may have changed; true when
    // the band is to be printed.
    bool beforePrint(BandNode& band);
    void raise(ReportEvent event, Component& component);

    // --- making a band's items (BandRendering.cpp) ---
    RenderedBand renderBand(BandNode& band, float width);
    // What evaluating a row's expressions went wrong with ends the preparation, in the diagnostics.
    void failOnRowProblems();
    void renderText(CompiledObject& object, std::vector<PageItem>& items);
    void renderRichText(CompiledObject& object, std::vector<PageItem>& items);
    void renderObject(CompiledObject& object, std::vector<PageItem>& items);
    void renderBarcode(CompiledObject& object, std::vector<PageItem>& items);
    // A listener changed the object's text: compile it again.
    void recompileText(CompiledObject& object, BandNode& band);
    // itemOfObject: each object's first item (-1: none); itemEnd: one past its last.
    void stretchBand(BandNode& band, RenderedBand& rendered, const std::vector<size_t>& itemOfObject,
                     const std::vector<size_t>& itemEnd);
    // A script stopped by Cancelar (a handler, a function in a text) fails with an error; the
    // preparation then ends as Cancelar between bands ends it, not as failed.
    void stopIfCancelled();
    [[noreturn]] void fail(std::string objectName, std::string expression, std::string message);

    // --- pages (PageFlow.cpp) ---
    void startPage();
    void continuePage(); // PrintOnPreviousPage
    void finishPage(bool lastPage);
    void breakPage();
    void place(BandNode& band, RenderedBand rendered);
    void placeSplit(BandNode& band, RenderedBand rendered);
    void append(RenderedBand& rendered, float x, float y);
    void appendFixed(BandNode* band, float y);
    [[nodiscard]] bool atPageTop() const;
    [[nodiscard]] float columnLeft(int column) const;
    [[nodiscard]] float contentWidth() const;
    // Keep scopes nest loosely (a header kept with the first row ends inside a group), so each
    // is ended by the id beginKeep() gave.
    int beginKeep();
    void endKeep(int id);
    void checkCancel();
    [[nodiscard]] PreparedPage& page() { return out_.pages.back(); }

    PreparationSetup& setup_;
    bool finalPass_;
    PreparedReport& out_;
    EvaluationContext context_;
    DiagnosticList rowProblems_;

    // Page state, 1/96 inch in page coordinates.
    PageBands* layout_ = nullptr;
    bool firstPageOfLayout_ = true;
    bool currentPageIsFirst_ = true;
    bool anyPage_ = false;
    float y_ = 0, pageTop_ = 0, bottom_ = 0, columnTop_ = 0;
    float paperWidth_ = 0, paperHeight_ = 0;
    float xOffset_ = 0;     // inside a subreport: its left
    float lastBandTop_ = 0; // where the last band placed in the flow starts
    int subreportDepth_ = 0;
    size_t itemCount_ = 0;
    std::vector<std::vector<OutlineEntry>*> outlinePath_;
    std::unordered_map<const BandNode*, bool> groupOutlines_;
    std::vector<Dataset*> walking_;      // datasets of the data bands being printed, outermost first
    std::vector<const BandNode*> noted_; // bands already reported as left out
    PageMargins margins_;
    int column_ = 0;
    int columnCount_ = 1;
    std::vector<float> columnOffsets_;
    std::vector<BandNode*> reprint_;
    std::vector<KeepMark> keeps_;
    KeepMark lastRowMark_{0, 0, 0, 0};
    int nextKeepId_ = 1;
    std::unordered_map<const BandNode*, int> groupKeeps_;
    std::vector<int64_t> pagesPerLayout_;
    bool inPageFrame_ = false; // printing the header or footer of a page
    bool stopped_ = false;     // Engine.StopReport
    int shownBands_ = 0;       // Engine.ShowBand calls inside one another

    // A data band printed in columns: the row being filled.
    BandNode* rowBand_ = nullptr;
    int rowSlot_ = 0;
    float rowTop_ = 0, rowHeight_ = 0;
};

} // namespace velkaro::report
