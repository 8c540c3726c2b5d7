#pragma once

#include "report/pages/PreparedPage.h"
#include "report/text/TextLayout.h"

#include <optional>
#include <string_view>

namespace velkaro::report::preview {

// Edits of a prepared page in place, what the preview's page editor does. The template is not
// touched: these change only the pages shown, saved and exported.

// The rectangle an item covers on its page (a line's box around both ends).
[[nodiscard]] Box itemBounds(const PageItem& item);

// The topmost item at a point of the page (items later in paint order lie above), within
// `tolerance` of thin items such as lines; nullopt on bare paper.
[[nodiscard]] std::optional<size_t> itemAt(const PreparedPage& page, Point point, float tolerance = 3);

// Moves an item with everything it draws (bars and caption of a barcode, a picture's place).
void moveItem(PageItem& item, float dx, float dy);

// The item's text, for items that show one ("" and false for the others).
[[nodiscard]] bool itemText(const PageItem& item, std::string& text);

// Gives a text item a new text, laid out again in its box with the format it was laid out with.
// False when the item shows no text of its own.
bool setItemText(const PreparedReport& report, PageItem& item, std::string_view text,
                 text::TextLayouter& layouter);

} // namespace velkaro::report::preview
