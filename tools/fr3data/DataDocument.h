#pragma once

#include "TemplateUsage.h"

#include <string>

namespace velkaro::tools {

// The data document for a template's usage: {"params":{...},"consts":{},"qry":{NAME:{"fields":[...],
// "types":[...],"data":[[...],...]}}} with `rows` rows per dataset. Types are the letters the data
// binding reads: I and N numbers, T dates, S texts. Values are plausible for the field's kind and
// name and the same on every run; a grouped field repeats its value over about a third of the rows.
[[nodiscard]] std::string writeDataDocument(const TemplateUsage& usage, int rows);

} // namespace velkaro::tools
