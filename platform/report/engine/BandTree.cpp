/*
 * Builds the band tree of a report template: for each report page among the root's children, it
 * makes a BandNode for every child whose class maps to a band kind, plus a pseudo band for the
 * page itself, and links them into a PageBands. PageReader sorts a page's bands by Top, ties Child
 * bands to the bands that name them, then places the rest in that order. While placing, it holds a
 * pending Header, pending group headers, a stack of open data bands and a stack of data bands
 * still without a footer. BandTree::nodes owns every node; pages and links hold raw pointers into
 * it.
 */
#include "report/engine/BandTree.h"

#include "base/AsciiCase.h"
#include "report/engine/CompiledObject.h"

#include <algorithm>

namespace velkaro::report {

BandNode::BandNode() = default;
BandNode::~BandNode() = default;
BandNode::BandNode(BandNode&&) noexcept = default;

// Linear search in creation order, so with duplicate names the first page's band wins. Page pseudo
// bands are in nodes too, with the page as their component, so a page's name also matches.
BandNode* BandTree::find(std::string_view name) const {
    for (const auto& node : nodes) {
        if (equalsIgnoreAsciiCase(node->component->name(), name))
            return node.get();
    }
    return nullptr;
}

// Matches by address, not by name.
BandNode* BandTree::nodeOf(const Component& band) const {
    for (const auto& node : nodes) {
        if (node->component == &band)
            return node.get();
    }
    return nullptr;
}

namespace {

// Nesting depth of data bands; every other kind gives 0.
int dataLevel(BandKind kind) {
    switch (kind) {
    case BandKind::MasterData:
        return 1;
    case BandKind::DetailData:
        return 2;
    case BandKind::SubdetailData:
        return 3;
    case BandKind::DataBand4:
        return 4;
    case BandKind::DataBand5:
        return 5;
    case BandKind::DataBand6:
        return 6;
    default:
        return 0;
    }
}

class PageReader {
public:
    // One reader per page: the pending and open lists below never carry over to the next page.
    PageReader(BandTree& tree, PageBands& page) : tree_(tree), page_(page) {}

    void read(Component& pageComponent) {
        std::vector<BandNode*> bands;
        // The page's own objects get a pseudo band of kind Overlay. It is not passed to place, so
        // it never fills page_.overlay.
        auto objects = std::make_unique<BandNode>();
        objects->component = &pageComponent;
        objects->kind = BandKind::Overlay;
        objects->visible = true;
        page_.pageObjects = objects.get();
        tree_.nodes.push_back(std::move(objects));

        for (const auto& child : pageComponent.children()) {
            // Children that are no band, such as objects placed straight on the page, are skipped
            // here.
            const auto kind = bandKind(child->className());
            if (!kind)
                continue;
            auto node = std::make_unique<BandNode>();
            node->component = child.get();
            node->kind = *kind;
            node->options = readBandOptions(*child);
            node->height = child->height();
            node->level = dataLevel(*kind);
            node->visible = child->visible();
            node->datasetName = std::string(child->datasetName());
            // A negative ToNRows is taken as 0.
            node->fillRows = std::max<int64_t>(0, child->integer("ToNRows", 0));
            const std::string_view fillMode = child->attribute("ToNRowsMode");
            // Any other or missing mode, empty included, gives Count.
            node->fillMode = equalsIgnoreAsciiCase(fillMode, "rmAddToCount")     ? FillRowsMode::AddToCount
                             : equalsIgnoreAsciiCase(fillMode, "rmTillPageEnds") ? FillRowsMode::TillPageEnds
                                                                                 : FillRowsMode::Count;
            bands.push_back(node.get());
            tree_.nodes.push_back(std::move(node));
        }
        // Stable, so bands with the same Top keep their order among the page's children.
        std::stable_sort(bands.begin(), bands.end(), [](const BandNode* a, const BandNode* b) {
            return a->component->top() < b->component->top();
        });
        // Children must be linked before placing, so that linked Child bands are skipped below and
        // printed only through their parent.
        linkChildren(bands);
        for (BandNode* band : bands) {
            if (band->kind == BandKind::Child && band->parent)
                continue;
            place(*band);
        }
    }

private:
    // Each band that names a child gets the first Child band, in Top order, of that name and not
    // yet linked. If two bands name "Child1", only the upper one gets it. A Child band may itself
    // name another, forming a chain.
    void linkChildren(const std::vector<BandNode*>& bands) {
        for (BandNode* band : bands) {
            if (band->options.child.empty())
                continue;
            for (BandNode* other : bands) {
                if (other != band && other->kind == BandKind::Child && !other->parent &&
                    equalsIgnoreAsciiCase(other->component->name(), band->options.child)) {
                    band->child = other;
                    other->parent = band;
                    break;
                }
            }
        }
    }

    void place(BandNode& band) {
        switch (band.kind) {
        case BandKind::ReportTitle:
            setOnce(page_.reportTitle, band);
            break;
        case BandKind::ReportSummary:
            setOnce(page_.reportSummary, band);
            break;
        case BandKind::PageHeader:
            setOnce(page_.pageHeader, band);
            break;
        case BandKind::PageFooter:
            setOnce(page_.pageFooter, band);
            break;
        case BandKind::ColumnHeader:
            setOnce(page_.columnHeader, band);
            break;
        case BandKind::ColumnFooter:
            setOnce(page_.columnFooter, band);
            break;
        case BandKind::Overlay:
            setOnce(page_.overlay, band);
            break;
        case BandKind::Header:
            // A later Header replaces one that no data band has taken yet.
            pendingHeader_ = &band;
            break;
        case BandKind::GroupHeader:
            pendingGroups_.push_back(&band);
            break;
        case BandKind::Footer:
            attachFooter(band);
            break;
        case BandKind::GroupFooter:
            attachGroupFooter(band);
            break;
        case BandKind::Child:
            break; // a child nobody names is never printed
        default:
            placeDataBand(band);
            break;
        }
    }

    // The first band of a kind in Top order fills the slot. Later ones stay in tree.nodes but are
    // not reached through the page.
    static void setOnce(BandNode*& slot, BandNode& band) {
        if (!slot)
            slot = &band;
    }

    // Closes open bands at the same or a deeper level. With open [Master(1), Detail(2)], a new
    // DetailData pops Detail and becomes Master's detail; a new MasterData pops both and goes to
    // masters. A SubdetailData under [Master(1)] alone becomes Master's detail and keeps level 3.
    void placeDataBand(BandNode& band) {
        while (!open_.empty() && open_.back()->level >= band.level)
            open_.pop_back();
        BandNode* master = open_.empty() ? nullptr : open_.back();
        if (master && band.level > master->level)
            master->details.push_back(&band);
        else
            page_.masters.push_back(&band);
        // A data band with no master counts as level 1. A DetailData before any master is level 1,
        // and a later SubdetailData nests under it.
        if (!master && band.level > 1)
            band.level = 1;
        if (pendingHeader_) {
            band.header = pendingHeader_;
            pendingHeader_->dataBand = &band;
            pendingHeader_ = nullptr;
        }
        // Group headers gathered since the previous data band, in Top order, so outermost first.
        for (BandNode* group : pendingGroups_) {
            group->dataBand = &band;
            band.groups.push_back(group);
        }
        pendingGroups_.clear();
        open_.push_back(&band);
        withoutFooter_.push_back(&band);
    }

    // The footer goes to the latest data band still without one. Every band popped on the way
    // loses its chance of a footer. With Master, Detail, Footer, Footer, the first Footer goes to
    // Detail and the second to Master. With none left, the footer stays unattached.
    void attachFooter(BandNode& footer) {
        while (!withoutFooter_.empty()) {
            BandNode* band = withoutFooter_.back();
            withoutFooter_.pop_back();
            if (!band->footer) {
                band->footer = &footer;
                footer.dataBand = band;
                return;
            }
        }
    }

    // Searches open bands from the innermost, and each band's groups from the innermost, giving
    // the footer to the first group header still without one.
    void attachGroupFooter(BandNode& footer) {
        for (auto band = open_.rbegin(); band != open_.rend(); ++band) {
            auto& groups = (*band)->groups;
            for (auto group = groups.rbegin(); group != groups.rend(); ++group) {
                if (!(*group)->groupFooter) {
                    (*group)->groupFooter = &footer;
                    footer.dataBand = *band;
                    return;
                }
            }
        }
    }

    BandTree& tree_;
    PageBands& page_;
    BandNode* pendingHeader_ = nullptr;
    std::vector<BandNode*> pendingGroups_;
    std::vector<BandNode*> open_;
    std::vector<BandNode*> withoutFooter_;
};

} // namespace

BandTree buildBandTree(Component& reportRoot) {
    BandTree tree;
    std::vector<std::string> subreportPages;
    // Collects the Page attribute of every TfrxSubreport in the whole template before any page is
    // read.
    walkTree(reportRoot, [&](const Component& component, size_t) {
        if (component.className() == "TfrxSubreport")
            subreportPages.emplace_back(component.attribute("Page"));
        return true;
    });
    // There are never more report pages than children, so emplace_back never reallocates, and
    // pointers to PageBands taken during the build stay valid.
    tree.pages.reserve(reportRoot.childCount());
    for (const auto& child : reportRoot.children()) {
        if (componentKind(child->className()) != ComponentKind::ReportPage)
            continue;
        PageBands& page = tree.pages.emplace_back();
        page.page = child.get();
        page.setup = readPageSetup(*child);
        page.printOnPreviousPage = child->boolean("PrintOnPreviousPage", false);
        // A page is a subreport page when any subreport's Page names it, ignoring a-z case.
        for (const std::string& name : subreportPages) {
            if (equalsIgnoreAsciiCase(name, child->name()))
                page.isSubreportPage = true;
        }
        PageReader(tree, page).read(*child);
    }
    return tree;
}

} // namespace velkaro::report
