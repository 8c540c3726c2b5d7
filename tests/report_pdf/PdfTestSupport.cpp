/*
 * Reads back the words of one PDF page by running pdftotext -bbox on that page alone and matching
 * each word element with a regular expression. The four captured coordinates become doubles, the
 * text is kept as written, and words come in the order pdftotext prints them.
 */
#include "PdfTestSupport.h"

#include <regex>

namespace velkaro::report::pdf::testing {

std::vector<Word> wordsOf(const std::string& pdfPath, int page) {
    const std::string html = run("pdftotext -bbox -f " + std::to_string(page) + " -l " +
                                 std::to_string(page) + " '" + pdfPath + "' -");
    static const std::regex word(
        R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
    std::vector<Word> words;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it) {
        const std::smatch& match = *it;
        words.push_back({match[5].str(), std::stod(match[1].str()), std::stod(match[2].str()),
                         std::stod(match[3].str()), std::stod(match[4].str())});
    }
    return words;
}

} // namespace velkaro::report::pdf::testing
