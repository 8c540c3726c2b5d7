/*
 * Renders each prepared page as text, one line per item: page number, kind name, four numbers, the
 * quoted text and the template name, with "noprint" added for items that are not printed. dumpText
 * joins dumpPage over all pages in order. dumpPage visits each item with ItemLine, whose overloads
 * write the box and the text and then look up the item's name on the report. Numbers are printed
 * with two decimals, and values within 0.005 of zero print as 0.00.
 */
#include "report/pages/TextDump.h"

#include <cstdio>

namespace velkaro::report {

namespace {

void appendNumber(std::string& out, double value) {
    char buffer[32];
    // -0.00 and 0.00 are the same position.
    if (value > -0.005 && value < 0.005)
        value = 0;
    // The leading space is the field separator, e.g. 3.5 is appended as " 3.50".
    std::snprintf(buffer, sizeof buffer, " %.2f", value);
    out += buffer;
}

// Keeps a quoted field on one line: quotes and backslashes get a backslash, newline and tab become
// \n and \t, and carriage returns are dropped.
void appendQuoted(std::string& out, std::string_view text) {
    out += " \"";
    for (char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\r':
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += c;
        }
    }
    out += '"';
}

// Visitor that appends to out; every overload writes four numbers, one quoted field and the name,
// so all item kinds give the same number of columns.
struct ItemLine {
    const PreparedReport& report;
    std::string& out;

    void box(const Box& b) {
        appendNumber(out, b.left);
        appendNumber(out, b.top);
        appendNumber(out, b.width);
        appendNumber(out, b.height);
    }
    void name(uint32_t index) {
        out += ' ';
        out += report.nameOf(index);
    }
    void operator()(const TextItem& item) {
        box(item.box);
        appendQuoted(out, laidOutLines(item.text));
        name(item.name);
    }
    // The width and height columns hold the signed extent to the end point, so a line drawn
    // leftwards shows a negative width.
    void operator()(const LineItem& item) {
        appendNumber(out, item.from.x);
        appendNumber(out, item.from.y);
        appendNumber(out, item.to.x - item.from.x);
        appendNumber(out, item.to.y - item.from.y);
        // Items that show no text still print "" so the name stays in the same column.
        appendQuoted(out, {});
        name(item.name);
    }
    void operator()(const ShapeItem& item) {
        box(item.box);
        appendQuoted(out, {});
        name(item.name);
    }
    void operator()(const PictureItem& item) {
        box(item.box);
        appendQuoted(out, {});
        name(item.name);
    }
    void operator()(const BarcodeItem& item) {
        box(item.box);
        // Barcodes show their human-readable text, joined line by line like a text item.
        appendQuoted(out, laidOutLines(item.content().humanText));
        name(item.name);
    }
    void operator()(const CheckBoxItem& item) {
        box(item.box);
        // A checked box shows "X"; an unchecked one shows an empty string.
        appendQuoted(out, item.checked ? "X" : "");
        name(item.name);
    }
    void operator()(const FrameFillItem& item) {
        box(item.box);
        appendQuoted(out, {});
        name(item.name);
    }
};

} // namespace

std::string laidOutLines(const text::LaidOutText& text) {
    std::string result;
    const std::string_view whole = text.text();
    for (size_t i = 0; i < text.lineCount(); ++i) {
        if (i > 0)
            result += '\n';
        const auto& line = text.line(i);
        // A line with an empty or out-of-range span adds no text but still gets its separator, so
        // the number of lines is kept.
        if (line.textBegin < line.textEnd && line.textEnd <= whole.size())
            result.append(whole.substr(line.textBegin, line.textEnd - line.textBegin));
    }
    return result;
}

std::string dumpPage(const PreparedReport& report, size_t pageIndex) {
    std::string out;
    // at() throws std::out_of_range for a page index past the last page.
    const PreparedPage& page = report.pages.at(pageIndex);
    for (const PageItem& item : page.items) {
        // Page numbers in the output count from 1.
        out += std::to_string(pageIndex + 1);
        out += ' ';
        out += itemKindName(item);
        std::visit(ItemLine{report, out}, item);
        if (!isPrintable(item))
            out += " noprint";
        out += '\n';
    }
    return out;
}

std::string dumpText(const PreparedReport& report) {
    std::string out;
    for (size_t i = 0; i < report.pages.size(); ++i)
        out += dumpPage(report, i);
    return out;
}

} // namespace velkaro::report
