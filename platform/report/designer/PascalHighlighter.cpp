/*
 * Colours Pascal script one block (line) at a time, scanning left to right and giving each token
 * the first format that matches: line comment, brace or paren-star comment, quoted string, number,
 * then word. A comment still open at the line end is carried into the next line through the block
 * state (kInBrace or kInParenStar); every other line ends in state 0.
 */
#include "report/designer/PascalHighlighter.h"

#include <QSet>

namespace velkaro::report::designer {

namespace {

// Block states: inside a brace comment, inside a "(*" comment.
constexpr int kInBrace = 1;
constexpr int kInParenStar = 2;

// Built once on first use; words are looked up in lower case, so a match ignores case.
const QSet<QString>& reservedWords() {
    static const QSet<QString> words = {
        "and",    "array",  "as",     "begin",   "case",  "const",    "div",  "do",        "downto",
        "else",   "end",    "except", "finally", "for",   "function", "goto", "if",        "in",
        "is",     "label",  "mod",    "nil",     "not",   "of",       "or",   "procedure", "program",
        "record", "repeat", "set",    "shl",     "shr",   "string",   "then", "to",        "try",
        "type",   "until",  "uses",   "var",     "while", "with",     "xor",  "true",      "false"};
    return words;
}

} // namespace

PascalHighlighter::PascalHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {
    keyword_.setFontWeight(QFont::Bold);
    keyword_.setForeground(QColor(0x00, 0x00, 0x80));
    comment_.setFontItalic(true);
    comment_.setForeground(QColor(0x00, 0x80, 0x00));
    string_.setForeground(QColor(0xa0, 0x20, 0x20));
    number_.setForeground(QColor(0x80, 0x00, 0x80));
}

void PascalHighlighter::highlightBlock(const QString& text) {
    // Starting each line at 0 clears the state of a line that no longer leaves a comment open,
    // which lets the highlighter recolour the lines below it.
    setCurrentBlockState(0);
    qsizetype i = 0;
    const qsizetype length = text.size();
    // A comment left open by the line before.
    if (previousBlockState() == kInBrace || previousBlockState() == kInParenStar) {
        const QString close = previousBlockState() == kInBrace ? QStringLiteral("}") : QStringLiteral("*)");
        const qsizetype end = text.indexOf(close);
        // With no close on this line, the whole line is comment and the same state passes on.
        if (end < 0) {
            setFormat(0, int(length), comment_);
            setCurrentBlockState(previousBlockState());
            return;
        }
        i = end + close.size();
        setFormat(0, int(i), comment_);
    }
    while (i < length) {
        const QChar c = text[i];
        if (c == '/' && i + 1 < length && text[i + 1] == '/') {
            setFormat(int(i), int(length - i), comment_);
            return;
        }
        // The close is searched only after the opener, so '{}' and '(**)' close at once; after a
        // close the rest of the line is scanned as usual and may open another comment.
        if (c == '{' || (c == '(' && i + 1 < length && text[i + 1] == '*')) {
            const QString close = c == '{' ? QStringLiteral("}") : QStringLiteral("*)");
            const qsizetype end = text.indexOf(close, i + (c == '{' ? 1 : 2));
            if (end < 0) {
                setFormat(int(i), int(length - i), comment_);
                setCurrentBlockState(c == '{' ? kInBrace : kInParenStar);
                return;
            }
            setFormat(int(i), int(end + close.size() - i), comment_);
            i = end + close.size();
            continue;
        }
        if (c == '\'') {
            // Strings do not span lines: an unclosed quote colours to the line end and leaves the
            // state at 0. A doubled quote becomes two adjacent strings, so it is coloured all the
            // same.
            qsizetype end = i + 1;
            while (end < length && text[end] != '\'')
                ++end;
            setFormat(int(i), int(std::min(end + 1, length) - i), string_);
            i = end + 1;
            continue;
        }
        if (c.isDigit()) {
            qsizetype end = i;
            // Digits and dots are taken together, so '3.14' is one number; a digit after a letter
            // is part of the word instead.
            while (end < length && (text[end].isDigit() || text[end] == '.'))
                ++end;
            setFormat(int(i), int(end - i), number_);
            i = end;
            continue;
        }
        if (c.isLetter() || c == '_') {
            qsizetype end = i;
            while (end < length && (text[end].isLetterOrNumber() || text[end] == '_'))
                ++end;
            if (reservedWords().contains(text.mid(i, end - i).toLower()))
                setFormat(int(i), int(end - i), keyword_);
            i = end;
            continue;
        }
        ++i;
    }
}

} // namespace velkaro::report::designer
