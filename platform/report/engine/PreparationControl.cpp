#include "report/engine/Preparation.h"

#include <algorithm>

namespace velkaro::report {

namespace {

// A band whose handler shows itself (or two that show each other) would never end.
constexpr int kMaximumShownBands = 16;

} // namespace

double Preparation::currentX() const {
    return double(columnLeft(column_) + xOffset_ - margins_.left);
}

void Preparation::setCurrentY(double y) {
    y_ = std::max(pageTop_, float(margins_.top + y));
}

double Preparation::freeSpace() const {
    return std::max(0.0, double(bottom_ - y_));
}

double Preparation::pageHeight() const {
    return double(paperHeight_ - margins_.top - margins_.bottom);
}

double Preparation::pageWidth() const {
    return double(contentWidth());
}

int64_t Preparation::pageNumber() const {
    return setup_.host.counters().page;
}

int64_t Preparation::totalPages() const {
    return setup_.host.counters().totalPages;
}

// From a page header or footer a new page would start another header: nothing happens there.
void Preparation::newPage() {
    if (inPageFrame_ || !anyPage_)
        return;
    rowBand_ = nullptr;
    finishPage(false);
    startPage();
}

void Preparation::newColumn() {
    if (inPageFrame_ || !anyPage_)
        return;
    if (column_ + 1 >= columnCount_) {
        newPage();
        return;
    }
    rowBand_ = nullptr;
    ++column_;
    y_ = columnTop_;
}

void Preparation::showBand(std::string_view bandName) {
    BandNode* band = setup_.tree.find(bandName);
    if (band == nullptr)
        throw Error("Engine.ShowBand: no existe la banda «" + std::string(bandName) + "»");
    if (shownBands_ >= kMaximumShownBands)
        throw Error("Engine.ShowBand: la banda «" + std::string(bandName) +
                    "» se muestra a sí misma sin fin");
    ++shownBands_;
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{shownBands_};
    // Inside the page frame the band goes below what is there, without breaking the page.
    if (inPageFrame_)
        appendFixed(band, y_);
    else
        printBand(*band);
}

Variant Preparation::variable(std::string_view name) {
    return setup_.host.variableValue(name, context_);
}

void Preparation::setVariable(std::string_view name, const Variant& value) {
    setup_.host.setVariable(name, value);
}

} // namespace velkaro::report
