#pragma once

#include "report/pages/PreparedPage.h"
#include "report/pdf/PageContent.h"

#include <string>
#include <vector>

namespace velkaro::report::pdf {

class FaceTable;

// Draws one prepared page's items, in paint order, into a page content. Pictures the writer
// cannot draw (metafiles) are noted in `warnings`.
void writePageItems(PageContent& page, const PreparedReport& report, const PreparedPage& prepared,
                    FaceTable& faces, std::vector<std::string>& warnings);

} // namespace velkaro::report::pdf
