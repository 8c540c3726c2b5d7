#pragma once

#include "report/pages/PreparedPage.h"
#include "report/text/TextLayout.h"

#include <string>

namespace velkaro::report::preview::testing {

// Prepared pages made by hand, one text each. Numbered pages say "Página N" at x 100 and at a
// height of their own, numberedTop(N), so that a page can be told by where its words are even
// where the texts cannot be read back.
class PagesFixture {
public:
    PagesFixture() { report.fonts = &fonts; }

    static float numberedTop(int number) { return float(60 + 40 * number); }

    void addPage(const std::string& text, double width = 793.7, double height = 1122.5, float top = 120) {
        PreparedPage page;
        page.paperWidth = width;
        page.paperHeight = height;
        text::TextStyle style;
        style.face = fonts.resolve("Arial", 0);
        style.emSize = fonts.emSizeFromFontHeight(style.face, -13);
        TextItem item;
        item.box = {100, top, 180, 30};
        item.text = layouter.layout(text, style, item.box.width, item.box.height);
        page.items.emplace_back(std::move(item));
        report.pages.push_back(std::move(page));
    }
    void addNumberedPages(int count) {
        for (int i = 1; i <= count; ++i)
            addPage("Página " + std::to_string(i), 793.7, 1122.5, numberedTop(i));
    }

    text::FontLibrary fonts;
    text::TextLayouter layouter{fonts};
    PreparedReport report;
};

// Output of a shell command.
std::string run(const std::string& command);

} // namespace velkaro::report::preview::testing
