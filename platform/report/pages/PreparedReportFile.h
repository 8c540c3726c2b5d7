#pragma once

#include "report/pages/PreparedPage.h"
#include "report/text/TextLayout.h"

#include "base/Error.h"

#include <string>
#include <string_view>

namespace velkaro::report {

// A prepared report saved to a file of its own (XML; users name it .fp3): pages, items, the
// shared tables, pictures, outline and information. Texts are stored as their text and format
// and laid out again on load (layout is deterministic), so a file does not depend on the font
// library that prepared it.
[[nodiscard]] std::string savePreparedReport(const PreparedReport& report);

// Reads a saved prepared report, resolving its fonts in `layouter`'s library (which the result
// then refers to). Throws PreparedReportError, with a Spanish message, for anything that is not
// such a file; never crashes on any input.
[[nodiscard]] PreparedReport loadPreparedReport(std::string_view xml, text::TextLayouter& layouter);

class PreparedReportError : public Error {
public:
    using Error::Error;
};

} // namespace velkaro::report
