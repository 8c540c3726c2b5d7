#pragma once

#include "report/model/ReportOptions.h"

#include "base/Error.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velkaro::report::preview {

// A "PageNumbers" text that is not a list of pages and ranges ("1,3-5,8-").
class PageNumbersError : public Error {
public:
    using Error::Error;
};

// Page ranges, 1-based and inclusive, in the order written.
using PageRanges = std::vector<std::pair<int, int>>;

// Reads "1,3-5,8-" against a report of `pageCount` pages: blanks are ignored, an open range ends at
// the last page, ranges past the end are cut and those wholly past it dropped. Empty text: every
// page. Throws PageNumbersError (Spanish) for anything else.
[[nodiscard]] PageRanges parsePageNumbers(std::string_view text, int pageCount);

// "1-3,5" as CUPS's page-ranges option reads it.
[[nodiscard]] std::string pageRangesText(const PageRanges& ranges);

// Which pages print and in which order (0-based), after ranges, odd/even ("ppOdd", "ppEven" count
// the report's page numbers) and Reverse. What the preview's page counter and a PDF of the job
// both use.
[[nodiscard]] std::vector<int> selectPages(const PrintOptions& options, int pageCount);

} // namespace velkaro::report::preview
