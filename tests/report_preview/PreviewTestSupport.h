#pragma once

#include "report/pages/PreparedPage.h"
#include "report/text/TextLayout.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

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

// Answers the modal dialogs as they come up, in order: each handler gets the active modal widget
// until it says it has answered it. Gives up after 10 s, so a dialog that never comes fails the
// test instead of hanging it.
class DialogAnswers {
public:
    explicit DialogAnswers(std::vector<std::function<bool(QWidget*)>> handlers);
    [[nodiscard]] size_t answered() const { return next_; }

private:
    std::vector<std::function<bool(QWidget*)>> handlers_;
    QTimer timer_;
    size_t next_ = 0;
    int ticks_ = 0;
    QPointer<QWidget> answeredLast_;
};

// A handler for a save dialog: chooses `path` and saves.
std::function<bool(QWidget*)> saveAs(const std::string& path);

} // namespace velkaro::report::preview::testing
