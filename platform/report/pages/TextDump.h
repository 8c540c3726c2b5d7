#pragma once

#include "report/pages/PreparedPage.h"

#include <string>

namespace velkaro::report {

// The prepared report as text, one line per item in paint order:
//   PAGE KIND X Y WIDTH HEIGHT "TEXT" NAME [noprint]
// PAGE counts from 1; lengths in 1/96 inch with two decimals (a line gives its start point and
// the extent to its end point); TEXT is what the item shows, its laid-out lines joined by "\n",
// with '"' and '\' escaped; NAME is the template object's name; "noprint" ends the line of an item
// left off paper. The layout tests' oracle.
[[nodiscard]] std::string dumpText(const PreparedReport& report);
[[nodiscard]] std::string dumpPage(const PreparedReport& report, size_t pageIndex);

// The lines of a laid-out text joined by "\n" as the dump shows them.
[[nodiscard]] std::string laidOutLines(const text::LaidOutText& text);

} // namespace velkaro::report
