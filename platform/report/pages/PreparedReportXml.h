#pragma once

#include "report/model/Appearance.h"

#include <string>
#include <string_view>

namespace velkaro::report {

// Names and helpers the prepared-report file's reader and writer share.
inline constexpr const char* kPreparedReportElement = "preparedreport";
inline constexpr int kPreparedReportVersion = 1;

[[nodiscard]] const char* fillKindName(FillKind kind);
[[nodiscard]] FillKind fillKindFromName(std::string_view name);

[[nodiscard]] std::string encodeBase64(std::string_view bytes);
// Skips characters outside the alphabet; stops at the first '='.
[[nodiscard]] std::string decodeBase64(std::string_view text);

} // namespace velkaro::report
