#pragma once

#include "report/language/Expression.h"
#include "report/model/Component.h"
#include "report/model/Dataset.h"
#include "report/model/Layout.h"

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace velkaro::report {

struct CompiledObject;

// How a child band with ToNRows fills rows after its parent: up to that many rows in all, counting
// the rows its data band printed (Count); that many more (AddToCount); as many as fit on the page
// (TillPageEnds).
enum class FillRowsMode { Count, AddToCount, TillPageEnds };

// A band of a report page with what the engine needs to print it: its options, the bands it is
// tied to (header, footer, groups, details, child) and its compiled objects.
struct BandNode {
    Component* component = nullptr; // the template's own band: events receive it
    BandKind kind = BandKind::MasterData;
    BandOptions options;
    double height = 0;
    int level = 0; // data bands: 1 master, 2 detail, 3 subdetail...
    bool visible = true;

    // Data bands.
    Dataset* dataset = nullptr;    // bound when a preparation starts
    std::string datasetName;       // the user name the template gives
    BandNode* header = nullptr;    // Header band printed before the first row
    BandNode* footer = nullptr;    // Footer band printed after the last row
    std::vector<BandNode*> groups; // GroupHeader bands, outermost first
    std::vector<BandNode*> details;
    // A detail band over the same dataset as one of its masters would move the master's rows
    // (endlessly, when it starts them again): it is left out.
    bool sharesMasterDataset = false;

    std::optional<CompiledExpression> outline; // OutlineText: the entry this band adds to the outline

    // Group headers: the condition and the matching footer.
    std::optional<CompiledExpression> condition;
    BandNode* groupFooter = nullptr;

    // Headers, footers and group bands: the data band they belong to.
    BandNode* dataBand = nullptr;
    BandNode* child = nullptr;  // the Child band printed after this one
    BandNode* parent = nullptr; // for a child band: the band it follows
    // Child bands with ToNRows: printed that many times at once, after the last row when they
    // follow a data band.
    int64_t fillRows = 0;
    FillRowsMode fillMode = FillRowsMode::Count;
    int64_t rowsInRun = 0; // data bands: rows printed since the band's dataset started again
    bool printable = true; // Printable False: its items show in the preview and stay off paper

    std::vector<CompiledObject> objects;
    uint32_t appearance = 0xFFFFFFFFu; // the band's own frame and fill; none when it draws nothing
    uint32_t name = 0xFFFFFFFFu;
    uint32_t revision = 0;      // the component's revision when its appearance was read
    bool anyStretching = false; // some object may change size or the band is Stretched
    bool hasSubreports = false;

    BandNode();
    ~BandNode();
    BandNode(BandNode&&) noexcept;
};

// The bands of one report page, sorted and linked.
struct PageBands {
    Component* page = nullptr;
    PageSetup setup;
    BandNode* reportTitle = nullptr;
    BandNode* reportSummary = nullptr;
    BandNode* pageHeader = nullptr;
    BandNode* pageFooter = nullptr;
    BandNode* columnHeader = nullptr;
    BandNode* columnFooter = nullptr;
    BandNode* overlay = nullptr;
    std::vector<BandNode*> masters;   // level-1 data bands in print order
    BandNode* pageObjects = nullptr;  // objects placed on the page outside bands (a pseudo band)
    // The page's own frame around its margins and its background picture over the paper.
    uint32_t frameAppearance = 0xFFFFFFFFu;
    uint32_t backPicture = 0xFFFFFFFFu;
    bool backPicturePrintable = true;
    bool isSubreportPage = false;     // printed only through a subreport object
    bool printOnPreviousPage = false; // goes on below the previous report page's last page
};

struct BandTree {
    std::vector<std::unique_ptr<BandNode>> nodes;
    std::vector<PageBands> pages;

    // The band of that name (a-z case ignored), or nullptr.
    [[nodiscard]] BandNode* find(std::string_view name) const;
    [[nodiscard]] BandNode* nodeOf(const Component& band) const;
};

// Reads the report pages of a template: bands sorted by their Top, headers and group headers
// tied to the data band after them, footers to the one before them, details to their master,
// child bands to the band that names them. Dialog and data pages are left out.
[[nodiscard]] BandTree buildBandTree(Component& reportRoot);

} // namespace velkaro::report
