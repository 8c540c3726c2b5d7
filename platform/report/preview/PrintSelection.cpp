/*
 * Turns the page text of the print options into page ranges, then into the 0-based list of pages
 * to print. parsePageNumbers checks the text and clips it to the report. selectPages walks those
 * ranges, applies the odd/even filter and Reverse. pageRangesText writes ranges back in the
 * compact "1-3,5" form. Parsing errors leave as PageNumbersError carrying the text as the user
 * typed it.
 */
#include "report/preview/PrintSelection.h"

#include <algorithm>
#include <cctype>

namespace velkaro::report::preview {

namespace {

// Quotes the text as the user wrote it, blanks included, not the compacted copy.
[[noreturn]] void refuse(std::string_view text) {
    throw PageNumbersError("Números de página no válidos: \"" + std::string(text) +
                           "\". Escriba páginas y rangos separados por comas, por ejemplo 1,3-5");
}

// Reads digits at `at`; -1 when there are none. Large numbers saturate.
int readNumber(std::string_view text, size_t& at) {
    const size_t start = at;
    long long value = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
        // The cap keeps value*10 inside long long and the result inside int; "99999999999" reads
        // as 1000000000, which lies past any report and is dropped later.
        value = std::min<long long>(value * 10 + (text[at] - '0'), 1'000'000'000);
        ++at;
    }
    return at == start ? -1 : int(value);
}

} // namespace

PageRanges parsePageNumbers(std::string_view text, int pageCount) {
    std::string compact;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            compact += c;
    PageRanges ranges;
    if (compact.empty()) {
        if (pageCount > 0)
            ranges.emplace_back(1, pageCount);
        return ranges;
    }
    size_t at = 0;
    while (at <= compact.size()) {
        const int first = readNumber(compact, at);
        // A missing number (a leading comma, or "-3") and page 0 both end here.
        if (first < 1)
            refuse(text);
        int last = first;
        if (at < compact.size() && compact[at] == '-') {
            ++at;
            last = readNumber(compact, at);
            // An open range such as "8-" on 12 pages becomes 8-12; on a report shorter than 8
            // pages last becomes first, and the range is dropped below.
            if (last == -1)
                last = std::max(pageCount, first);
            if (last < first)
                refuse(text);
        }
        if (at < compact.size() && compact[at] != ',')
            refuse(text);
        // For example "3-20" on 10 pages keeps 3-10 and "15-20" adds nothing, so the result can be
        // empty.
        if (first <= pageCount)
            ranges.emplace_back(first, std::min(last, pageCount));
        if (at == compact.size())
            break;
        ++at; // the comma
        // A trailing comma is refused.
        if (at == compact.size())
            refuse(text);
    }
    return ranges;
}

std::string pageRangesText(const PageRanges& ranges) {
    std::string text;
    for (const auto& [first, last] : ranges) {
        if (!text.empty())
            text += ',';
        text += std::to_string(first);
        if (last != first)
            text += '-' + std::to_string(last);
    }
    return text;
}

std::vector<int> selectPages(const PrintOptions& options, int pageCount) {
    std::vector<int> pages;
    for (const auto& [first, last] : parsePageNumbers(options.pageNumbers, pageCount))
        for (int page = first; page <= last; ++page) {
            if (options.printPages == "ppOdd" && page % 2 == 0)
                continue;
            if (options.printPages == "ppEven" && page % 2 == 1)
                continue;
            pages.push_back(page - 1);
        }
    if (options.reverse)
        std::reverse(pages.begin(), pages.end());
    return pages;
}

} // namespace velkaro::report::preview
