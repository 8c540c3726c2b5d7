/*
 * Lays out rendered bands on the prepared pages and tracks the flow position. startPage builds a
 * page: paper, margins, column offsets and the lowest usable y, then the background, the
 * page-frame bands and any repeating headers. place and placeSplit put each band at y_ and call
 * breakPage when it does not fit, and breakPage carries an unfinished keep scope along to the next
 * column or page. finishPage prints the column footer, page footer and overlay before the next
 * startPage. The shared state is y_, bottom_, pageTop_, columnTop_, column_, the multi-column row
 * fields and keeps_.
 */
#include "report/engine/ItemGeometry.h"
#include "report/engine/Preparation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

namespace velkaro::report {

namespace {

// Template sizes are in millimetres and page units are 96 per inch: a 210 mm paper width becomes
// about 793.7 units.
constexpr float kUnitsPerMillimetre = 96.0f / 25.4f;
// Tolerance for comparing float positions, so rounding does not push a band that fits exactly onto
// the next page.
constexpr float kEpsilon = 0.01f;
// Bottom limit for endless pages, a quarter of the largest float so that adding band heights to it
// stays finite.
constexpr float kEndless = std::numeric_limits<float>::max() / 4;
// Page setups asking for more columns are clamped to this, and fewer than one becomes one.
constexpr int64_t kMaximumColumns = 100;
// About 1.7 GB of pages: a template whose rows never end (a huge RowCount...) stops here instead of
// exhausting memory. The benchmark's 100,000 rows make half a million items.
constexpr size_t kMaximumItems = 5'000'000;

// A null or hidden band never prints, and the first-page and last-page options each exclude it
// only on that page.
bool printsOn(const BandNode* band, bool firstPage, bool lastPage) {
    if (!band || !band->visible)
        return false;
    if (firstPage && !band->options.printOnFirstPage)
        return false;
    if (lastPage && !band->options.printOnLastPage)
        return false;
    return true;
}

// Splits a text item at a height measured from its top; the lines below go to rest.
bool splitText(TextItem& item, float cut, PageItem& rest) {
    // Rotated text and text of fewer than two lines are never split.
    const text::LaidOutText& laidOut = item.text;
    if (laidOut.rotation() != 0 || laidOut.lineCount() < 2)
        return false;
    size_t fitting = 0;
    // Counts the leading lines whose bottom (baseline plus descent) lies within the cut: with line
    // bottoms 12, 24 and 36 and a cut of 30, two lines stay and the third goes to rest.
    while (fitting < laidOut.lineCount()) {
        const text::TextLine& line = laidOut.line(fitting);
        if (line.baseline + line.descent > cut)
            break;
        ++fitting;
    }
    // Splitting is refused when no line fits (the whole item moves on) or all lines fit.
    if (fitting == 0 || fitting == laidOut.lineCount())
        return false;
    TextItem second = item;
    second.text = laidOut.sliceLines(fitting, laidOut.lineCount() - fitting);
    second.box.top = 0;
    // The second part starts at the top of the next part and is at least as tall as its lines
    // need, or as what remained of the original box, whichever is larger.
    second.box.height = std::max(float(second.text.neededHeight()), item.box.height - cut);
    item.text = laidOut.sliceLines(0, fitting);
    item.box.height = cut;
    rest = std::move(second);
    return true;
}

} // namespace

bool Preparation::atPageTop() const {
    // pageTop_ lies below the page-frame bands and any repeated headers, so a band printed right
    // after them counts as at the top.
    return y_ <= pageTop_ + kEpsilon;
}

float Preparation::contentWidth() const {
    return paperWidth_ - margins_.left - margins_.right;
}

float Preparation::columnLeft(int column) const {
    // Column 0 and any column without an offset start at the left margin.
    if (column <= 0 || size_t(column) >= columnOffsets_.size())
        return margins_.left;
    return margins_.left + columnOffsets_[size_t(column)];
}

void Preparation::checkCancel() {
    // A cancel request from the progress listener is checked before the stopped flag, so it takes
    // precedence when both are set.
    if (setup_.progress && setup_.progress->cancelRequested())
        throw PreparationCancelled{};
    if (stopped_)
        throw PreparationStopped{};
}

void Preparation::startPage() {
    const PageSetup& setup = layout_->setup;
    PreparedPage& added = out_.pages.emplace_back();
    // Sizes the new page's item list like the previous page's, as consecutive pages usually hold a
    // similar number of items.
    if (out_.pages.size() >= 2)
        added.items.reserve(out_.pages[out_.pages.size() - 2].items.size());
    paperWidth_ = float(setup.paperWidth) * kUnitsPerMillimetre;
    paperHeight_ = float(setup.paperHeight) * kUnitsPerMillimetre;
    margins_ = {setup.leftMargin * kUnitsPerMillimetre, setup.topMargin * kUnitsPerMillimetre,
                setup.rightMargin * kUnitsPerMillimetre, setup.bottomMargin * kUnitsPerMillimetre};
    PageCounters& counters = setup_.host.counters();
    // Mirroring never applies to the very first page, and the page counters advance only from the
    // second page on, so the first page keeps their starting values.
    const bool mirror = setup.mirrorMargins && counters.page % 2 == 0 && anyPage_;
    if (mirror)
        std::swap(margins_.left, margins_.right);
    added.paperWidth = paperWidth_;
    added.paperHeight = paperHeight_;
    added.paperSize = setup.paperSize;
    added.orientation = setup.orientation;
    added.margins = margins_;
    if (anyPage_) {
        ++counters.page;
        ++counters.pageNumber;
    }
    anyPage_ = true;
    if (setup_.progress)
        setup_.progress->pageStarted(int(out_.pages.size()), finalPass_);

    columnCount_ = int(std::clamp<int64_t>(setup.columns, 1, kMaximumColumns));
    columnOffsets_.assign(size_t(columnCount_), 0);
    if (columnCount_ > 1) {
        // Each line of columnPositions may give one column's offset in millimetres, and empty or
        // missing lines keep the even spacing: with a column width of 60 and positions "0", "" and
        // "130", the three offsets are 0, 60 and 130 mm.
        std::istringstream positions(setup.columnPositions);
        std::string line;
        for (size_t i = 0; i < columnOffsets_.size(); ++i) {
            columnOffsets_[i] = float(i) * float(setup.columnWidth) * kUnitsPerMillimetre;
            if (std::getline(positions, line) && !line.empty())
                columnOffsets_[i] = float(std::atof(line.c_str())) * kUnitsPerMillimetre;
        }
    }
    column_ = 0;
    rowBand_ = nullptr;

    const bool firstPage = firstPageOfLayout_;
    currentPageIsFirst_ = firstPage;
    y_ = margins_.top;
    // The page footer's height is reserved only if it prints on this page (tested as not the last
    // page), and the column footer's whenever it is visible.
    bottom_ = setup.endlessHeight ? kEndless : paperHeight_ - margins_.bottom;
    if (printsOn(layout_->pageFooter, firstPage, false))
        bottom_ -= float(layout_->pageFooter->height);
    if (layout_->columnFooter && layout_->columnFooter->visible)
        bottom_ -= float(layout_->columnFooter->height);
    if (layout_->pageFooter)
        setup_.host.startAggregates(*layout_->pageFooter);

    // The background picture over the paper and the page's frame around its margins, behind
    // everything else.
    if (layout_->backPicture != kNoIndex) {
        PictureItem picture;
        picture.box = Box{0, 0, paperWidth_, paperHeight_};
        picture.picture = layout_->backPicture;
        picture.setDrawRectangle(picture.box);
        picture.printable = layout_->backPicturePrintable;
        added.items.emplace_back(std::move(picture));
    }
    if (layout_->frameAppearance != kNoIndex)
        added.items.emplace_back(std::in_place_type<FrameFillItem>,
                                 Box{float(margins_.left), float(margins_.top), contentWidth(),
                                     float(paperHeight_ - margins_.top - margins_.bottom)},
                                 layout_->frameAppearance, kNoIndex);
    // Objects placed on the page outside bands, behind everything else.
    {
        // Page objects are laid out at the top-left margin corner before any band, so bands draw
        // over them.
        RenderedBand objects = renderBand(*layout_->pageObjects, contentWidth());
        append(objects, margins_.left, margins_.top);
    }
    // inPageFrame_ marks the bands printed as part of the page frame rather than the data flow.
    inPageFrame_ = true;
    const bool titleFirst = layout_->setup.titleBeforeHeader;
    if (firstPage && titleFirst && layout_->reportTitle)
        appendFixed(layout_->reportTitle, y_);
    if (printsOn(layout_->pageHeader, firstPage, false))
        appendFixed(layout_->pageHeader, y_);
    if (firstPage && !titleFirst && layout_->reportTitle)
        appendFixed(layout_->reportTitle, y_);
    if (layout_->columnHeader)
        appendFixed(layout_->columnHeader, y_);
    inPageFrame_ = false;
    firstPageOfLayout_ = false;
    // Set before the repeated headers so they print at the top, and set again after them so
    // atPageTop still holds below them.
    pageTop_ = y_;
    columnTop_ = y_;
    // Headers that repeat on every page while their rows go on.
    const std::vector<BandNode*> reprinted = reprint_;
    for (BandNode* band : reprinted) {
        if (beforePrint(*band)) {
            RenderedBand rendered = renderBand(*band, contentWidth());
            append(rendered, columnLeft(column_) + xOffset_, y_);
            y_ += rendered.height;
        }
    }
    pageTop_ = y_;
}

// The report page goes on below what the previous one left on the page: its title first, and
// its own page footer ends the page.
void Preparation::continuePage() {
    const PageSetup& setup = layout_->setup;
    firstPageOfLayout_ = false;
    currentPageIsFirst_ = false;
    rowBand_ = nullptr;
    // Unlike startPage, continuePage keeps the current page, margins, columns and y_, and only
    // resets the bottom limit and page-footer aggregates.
    bottom_ = setup.endlessHeight ? kEndless : paperHeight_ - margins_.bottom;
    if (printsOn(layout_->pageFooter, false, false))
        bottom_ -= float(layout_->pageFooter->height);
    if (layout_->pageFooter)
        setup_.host.startAggregates(*layout_->pageFooter);
    if (layout_->reportTitle)
        printBand(*layout_->reportTitle);
}

// Prints a band of the page frame (title, page header, column header) at y and moves below it.
void Preparation::appendFixed(BandNode* band, float y) {
    if (!beforePrint(*band))
        return;
    RenderedBand rendered = renderBand(*band, contentWidth());
    append(rendered, margins_.left, y);
    y_ = y + rendered.height;
    // Only the report title records lastBandTop_ and an outline entry among the page-frame bands.
    if (band->kind == BandKind::ReportTitle) {
        lastBandTop_ = y;
        addOutline(*band, false);
    }
    // A child band prints directly below its parent, and so on down the chain.
    if (band->child)
        appendFixed(band->child, y_);
}

void Preparation::finishPage(bool lastPage) {
    inPageFrame_ = true;
    // The column footer prints where the flow ended, inside the space startPage reserved for it.
    if (layout_->columnFooter)
        appendFixed(layout_->columnFooter, y_);
    const bool endless = layout_->setup.endlessHeight;
    if (layout_->pageFooter && printsOn(layout_->pageFooter, currentPageIsFirst_, lastPage) &&
        beforePrint(*layout_->pageFooter)) {
        RenderedBand footer = renderBand(*layout_->pageFooter, contentWidth());
        // On normal pages the footer sits at the bottom margin whatever its rendered height, and
        // on endless pages it follows the content.
        const float top = endless ? y_ : paperHeight_ - margins_.bottom - footer.height;
        append(footer, margins_.left, top);
        if (endless)
            y_ = top + footer.height;
    }
    // Aggregates are closed even when the footer itself did not print on this page.
    if (layout_->pageFooter)
        setup_.host.endAggregates(*layout_->pageFooter);
    if (layout_->overlay && beforePrint(*layout_->overlay)) {
        RenderedBand overlay = renderBand(*layout_->overlay, contentWidth());
        // The overlay is placed from the top margin at its component's own top, independent of the
        // flow.
        append(overlay, margins_.left, margins_.top + float(layout_->overlay->component->top()));
    }
    if (endless)
        page().paperHeight = std::max(double(y_) + margins_.bottom, 1.0);
    // Thousands of pages each keep only what they hold.
    page().items.shrink_to_fit();
    inPageFrame_ = false;
}

int Preparation::beginKeep() {
    // The mark records the page, the first item index, y_ and column at the start of the scope, so
    // breakPage can tell where the scope begins.
    const int id = nextKeepId_++;
    keeps_.push_back({out_.pages.size() - 1, page().items.size(), y_, column_, id});
    return id;
}

void Preparation::endKeep(int id) {
    if (id == 0)
        return;
    // Removing the mark ends the scope, and later page breaks no longer move its items.
    std::erase_if(keeps_, [id](const KeepMark& mark) { return mark.id == id; });
}

// Moves on to the next column or page. What a keep scope printed on this page (not from its
// top) goes along, so that it stays together.
void Preparation::breakPage() {
    const size_t pageIndex = out_.pages.size() - 1;
    // A scope qualifies only if it began on this page and column below the page top (and, past the
    // first column, below the column top), since moving a scope that already starts there would
    // gain nothing.
    auto kept = std::find_if(keeps_.begin(), keeps_.end(), [&](const KeepMark& mark) {
        return mark.page == pageIndex && mark.column == column_ && mark.y > pageTop_ + kEpsilon &&
               !(column_ > 0 && mark.y <= columnTop_ + kEpsilon);
    });
    std::vector<PageItem> moved;
    float keptTop = 0;
    const float oldLeft = columnLeft(column_);
    if (kept != keeps_.end()) {
        auto& items = page().items;
        // Everything printed since the scope began, including nested scopes, is taken off the page
        // before the break.
        moved.assign(std::make_move_iterator(items.begin() + ptrdiff_t(kept->item)),
                     std::make_move_iterator(items.end()));
        items.erase(items.begin() + ptrdiff_t(kept->item), items.end());
        keptTop = kept->y;
    }
    const float keptHeight = kept != keeps_.end() ? y_ - keptTop : 0;
    rowBand_ = nullptr;
    if (column_ + 1 < columnCount_) {
        ++column_;
        y_ = columnTop_;
    } else {
        finishPage(false);
        startPage();
    }
    if (kept == keeps_.end())
        return;
    // Moved items shift by the change in column position and in y: a scope begun at y 700 with y_
    // at 760, moved to a new page whose top is 80, gets dy = -620, and y_ ends at 140.
    const float dx = columnLeft(column_) - oldLeft;
    const float dy = y_ - keptTop;
    const size_t firstItem = page().items.size();
    for (PageItem& item : moved) {
        moveItem(item, dx, dy);
        page().items.push_back(std::move(item));
    }
    // This mark and the later ones follow the items to the new page, column and y.
    for (auto mark = kept; mark != keeps_.end(); ++mark) {
        mark->item = firstItem + (mark->item - kept->item);
        mark->page = out_.pages.size() - 1;
        mark->y += dy;
        mark->column = column_;
    }
    // The moved scope now starts the page: it is not moved again.
    kept->y = pageTop_;
    y_ += keptHeight;
}

void Preparation::append(RenderedBand& rendered, float x, float y) {
    itemCount_ += rendered.items.size();
    // The count runs over the whole preparation, so once it passes the limit preparation fails
    // with this message.
    if (itemCount_ > kMaximumItems)
        fail({}, {},
             "el informe preparado es demasiado grande (más de " + std::to_string(kMaximumItems) +
                 " elementos)");
    auto& items = page().items;
    for (PageItem& item : rendered.items) {
        // Rendered items are relative to their band, and moving them by x and y puts them in page
        // coordinates.
        moveItem(item, x, y);
        items.push_back(std::move(item));
    }
    rendered.items.clear();
}

void Preparation::place(BandNode& band, RenderedBand rendered) {
    checkCancel();
    const bool flowBand = band.kind != BandKind::Child || band.parent;
    // A band that must start a new page breaks only when something is already on the page, and
    // child bands never do.
    if (band.options.startNewPage && flowBand && !atPageTop() && band.kind != BandKind::Child) {
        breakPage();
    }
    // A data band printed in columns fills its row before moving down.
    const int bandColumns = int(band.options.columns);
    if (bandColumns > 1 && isDataBand(band.kind)) {
        // Each slot is ColumnWidth wide, or an even share of the band's width: a 600-wide band in
        // 3 columns gives slots of 200, and slot 2 starts at 2 × (200 + gap) from the column's
        // left.
        const float width = band.options.columnWidth > 0
                                ? float(band.options.columnWidth)
                                : float(band.component->width()) / float(bandColumns);
        // Consecutive rows of the same band fill the free slots of the current row at its top, and
        // the row is as tall as its tallest slot.
        if (rowBand_ == &band && rowSlot_ + 1 < bandColumns) {
            ++rowSlot_;
            const float x =
                columnLeft(column_) + xOffset_ + float(rowSlot_) * (width + float(band.options.columnGap));
            append(rendered, x, rowTop_);
            rowHeight_ = std::max(rowHeight_, rendered.height);
            y_ = rowTop_ + rowHeight_;
            return;
        }
        // A new row starts on the next page when it does not fit, unless the page is still empty.
        if (y_ + rendered.height > bottom_ + kEpsilon && !atPageTop())
            breakPage();
        rowBand_ = &band;
        rowSlot_ = 0;
        rowTop_ = y_;
        lastBandTop_ = y_;
        rowHeight_ = rendered.height;
        append(rendered, columnLeft(column_) + xOffset_, y_);
        y_ += rendered.height;
        return;
    }
    rowBand_ = nullptr;
    if (y_ + rendered.height > bottom_ + kEpsilon) {
        // A band that fits nowhere prints at the top of a page anyway and runs past the bottom
        // limit, unless it may split.
        if (band.options.allowSplit && rendered.height > 0) {
            placeSplit(band, std::move(rendered));
            return;
        }
        if (!atPageTop())
            breakPage();
    }
    lastBandTop_ = y_;
    append(rendered, columnLeft(column_) + xOffset_, y_);
    y_ += rendered.height;
}

// AllowSplit: what fits goes on this page, the rest continues on the next ones. Texts split
// between lines; other objects cut by the page end move whole to the next part.
void Preparation::placeSplit(BandNode& band, RenderedBand rendered) {
    (void)band;
    // The guard caps the number of parts, so a band that keeps not fitting cannot loop forever.
    for (int guard = 0; guard < 10000; ++guard) {
        const float available = bottom_ - y_;
        if (rendered.height <= available + kEpsilon)
            break;
        // With less than one unit left nothing useful fits, so the band starts on the next page or
        // column first.
        if (available < 1) {
            breakPage();
            continue;
        }
        const float cut = available;
        RenderedBand first, rest;
        // With a band 500 tall and 300 available, the cut is at 300 and rest starts 200 tall; a
        // picture at 250 to 350 moves whole into rest at 0 to 100, so rest grows to cover it.
        rest.height = rendered.height - cut;
        for (PageItem& item : rendered.items) {
            const Box box = itemBox(item);
            if (box.bottom() <= cut + kEpsilon) {
                first.items.push_back(std::move(item));
            } else if (box.top >= cut - kEpsilon) {
                moveItem(item, 0, -cut);
                rest.items.push_back(std::move(item));
            } else if (auto* textItem = std::get_if<TextItem>(&item)) {
                PageItem second;
                if (splitText(*textItem, cut - box.top, second)) {
                    first.items.push_back(std::move(item));
                    rest.items.push_back(std::move(second));
                } else {
                    moveItem(item, 0, -box.top);
                    rest.items.push_back(std::move(item));
                }
            } else if (std::holds_alternative<FrameFillItem>(item)) {
                // A frame or fill crossing the cut is drawn twice: down to the cut on this page,
                // and for its remaining height from the top of the next part.
                PageItem second = item;
                setItemHeight(item, cut - box.top);
                moveItem(second, 0, -box.top);
                setItemHeight(second, box.bottom() - cut);
                first.items.push_back(std::move(item));
                rest.items.push_back(std::move(second));
            } else {
                moveItem(item, 0, -box.top);
                rest.items.push_back(std::move(item));
            }
        }
        for (const PageItem& item : rest.items)
            rest.height = std::max(rest.height, itemBox(item).bottom());
        append(first, columnLeft(column_) + xOffset_, y_);
        y_ += cut;
        breakPage();
        rendered = std::move(rest);
    }
    lastBandTop_ = y_;
    append(rendered, columnLeft(column_) + xOffset_, y_);
    y_ += rendered.height;
}

} // namespace velkaro::report
