#include "report/designer/PascalHighlighter.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

using velkaro::report::designer::PascalHighlighter;

namespace {

// The format the highlighter gave to the character at `column` of line `line`.
QTextCharFormat formatAt(const QTextDocument& document, int line, int column) {
    const QTextBlock block = document.findBlockByNumber(line);
    for (const QTextLayout::FormatRange& range : block.layout()->formats())
        if (column >= range.start && column < range.start + range.length)
            return range.format;
    return {};
}

} // namespace

TEST(PascalHighlighter, KeywordsStringsAndCommentsAcrossLines) {
    QTextDocument document;
    document.setPlainText("BEGIN x := 'end'; // end\n{ a\nend } Begin\n(* x *) var");
    PascalHighlighter highlighter(&document);
    highlighter.rehighlight();
    const struct {
        int line;
        int column;
        const char* kind;
    } cases[] = {
        {0, 0, "keyword"},  // BEGIN, upper case
        {0, 6, "none"},     // x
        {0, 11, "string"},  // end inside quotes
        {0, 21, "comment"}, // end after //
        {1, 0, "comment"},  // { opens
        {2, 0, "comment"},  // end on the next line, still inside
        {2, 6, "keyword"},  // Begin after the closing brace
        {3, 3, "comment"},  // (* x *)
        {3, 8, "keyword"},  // var
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.line) + ":" + std::to_string(c.column));
        const QTextCharFormat format = formatAt(document, c.line, c.column);
        const std::string kind = format == highlighter.keywordFormat()   ? "keyword"
                                 : format == highlighter.commentFormat() ? "comment"
                                 : format == highlighter.stringFormat()  ? "string"
                                                                         : "none";
        EXPECT_EQ(kind, c.kind);
    }
}
