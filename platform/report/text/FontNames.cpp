/*
 * Maps the font names that Windows templates carry to installed families through a constant table
 * of lower-case names, each with up to three families in order of preference. A second small table
 * maps Windows charset numbers to fontconfig language codes. Both lookups are linear scans over
 * constant data. Both return views of string literals, so the results stay valid for the whole
 * process.
 */
#include "report/text/FontNames.h"

#include "base/AsciiCase.h"

#include <array>
#include <utility>

namespace velkaro::report::text {

namespace {

// The families are filled from the front; an empty string marks an unused slot.
struct Substitute {
    std::string_view windowsName;
    std::array<std::string_view, 3> families;
};

// Lower-case names. Liberation, Carlito, Caladea and URW Gothic share the widths of the faces
// they stand for; the others are the nearest installed widths (see the library's README).
constexpr Substitute kSubstitutes[] = {
    {"arial", {"Liberation Sans", "Arimo", ""}},
    {"helvetica", {"Liberation Sans", "Arimo", ""}},
    {"arial narrow", {"Liberation Sans Narrow", "Nimbus Sans Narrow", "Liberation Sans"}},
    {"times new roman", {"Liberation Serif", "Tinos", ""}},
    {"times", {"Liberation Serif", "Tinos", ""}},
    {"courier new", {"Liberation Mono", "Cousine", ""}},
    {"courier", {"Liberation Mono", "Cousine", ""}},
    {"ms sans serif", {"Liberation Sans", "Arimo", ""}},
    {"microsoft sans serif", {"Liberation Sans", "Arimo", ""}},
    {"ms shell dlg", {"Liberation Sans", "Arimo", ""}},
    {"ms shell dlg 2", {"Liberation Sans", "Arimo", ""}},
    {"segoe ui", {"Liberation Sans", "Arimo", ""}},
    {"ms serif", {"Liberation Serif", "Tinos", ""}},
    {"calibri", {"Carlito", "Liberation Sans Narrow", "DejaVu Sans Condensed"}},
    {"calibri light", {"Carlito", "Liberation Sans Narrow", "DejaVu Sans Condensed"}},
    {"cambria", {"Caladea", "Liberation Serif", ""}},
    {"tahoma", {"DejaVu Sans Condensed", "DejaVu Sans", ""}},
    {"verdana", {"DejaVu Sans", "", ""}},
    {"bahnschrift", {"DejaVu Sans Condensed", "DejaVu Sans", ""}},
    {"century gothic", {"URW Gothic", "DejaVu Sans", ""}},
    {"georgia", {"DejaVu Serif", "Liberation Serif", ""}},
    {"lucida console", {"DejaVu Sans Mono", "Liberation Mono", ""}},
    {"consolas", {"DejaVu Sans Mono", "Liberation Mono", ""}},
    {"lucida sans unicode", {"DejaVu Sans", "", ""}},
    {"simsun", {"Noto Serif CJK SC", "Noto Sans CJK SC", ""}},
    {"\xE5\xAE\x8B\xE4\xBD\x93", {"Noto Serif CJK SC", "Noto Sans CJK SC", ""}}, // SimSun
    {"simhei", {"Noto Sans CJK SC", "", ""}},
    {"\xE9\xBB\x91\xE4\xBD\x93", {"Noto Sans CJK SC", "", ""}}, // SimHei
    {"microsoft yahei", {"Noto Sans CJK SC", "", ""}},
    {"yu gothic", {"Noto Sans CJK JP", "", ""}},
    {"ms gothic", {"Noto Sans CJK JP", "", ""}},
    {"ms mincho", {"Noto Serif CJK JP", "", ""}},
    {"malgun gothic", {"Noto Sans CJK KR", "", ""}},
};

} // namespace

std::vector<std::string_view> substituteFamilies(std::string_view windowsName) {
    // The name is trimmed and lower-cased before comparing, so " Arial Narrow " matches "arial
    // narrow" and yields all three of that entry's families.
    const std::string lower = toAsciiLower(trimBlanks(windowsName));
    for (const Substitute& substitute : kSubstitutes) {
        // The comparison is exact; the first entry whose key equals the lowered name wins.
        if (substitute.windowsName != lower)
            continue;
        std::vector<std::string_view> families;
        // Empty slots are dropped, so "verdana" yields a one-element list.
        for (std::string_view family : substitute.families)
            if (!family.empty())
                families.push_back(family);
        return families;
    }
    // An unknown name gives an empty list, and the caller then relies on fontconfig matching the
    // raw name.
    return {};
}

std::string_view charsetLanguage(int64_t charset) {
    // Several numbers may share a language: 129 and 130 both give "ko". Numbers not listed, such
    // as 0, give an empty view.
    static constexpr std::pair<int64_t, std::string_view> kLanguages[] = {
        {128, "ja"}, {129, "ko"}, {130, "ko"}, {134, "zh-cn"}, {136, "zh-tw"}, {161, "el"}, {162, "tr"},
        {163, "vi"}, {177, "he"}, {178, "ar"}, {186, "lt"},    {204, "ru"},    {222, "th"}, {238, "pl"},
    };
    for (const auto& [number, language] : kLanguages)
        if (number == charset)
            return language;
    return {};
}

} // namespace velkaro::report::text
