/*
 * Treats script text as plain words and lines, without parsing it. hasProcedure walks the words in
 * order and reports a match when the name directly follows "procedure" or "function".
 * withEmptyProcedure splits the text at line starts and inserts a stub before the last line that
 * holds only "begin". Keyword and name comparisons ignore a-z case, and every line the code adds
 * ends in CR LF.
 */
#include "report/designer/ScriptProcedures.h"

#include "base/AsciiCase.h"

#include <vector>

namespace velkaro::report::designer {

namespace {

// Only ASCII letters, digits and "_" count as word characters, so any other byte, UTF-8 bytes
// above 127 included, separates words.
bool isWordCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Offsets of the line starts.
std::vector<size_t> lineStarts(std::string_view text) {
    // The first line starts at 0 even in empty text, so n newlines give n+1 starts; for example
    // "a\nb" gives {0, 2}.
    std::vector<size_t> starts{0};
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n')
            starts.push_back(i + 1);
    return starts;
}

} // namespace

bool isIdentifier(std::string_view name) {
    // Only a leading digit is rejected here, and the loop then allows word characters alone, so
    // "_1" passes while "1a" and "a-b" fail.
    if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
        return false;
    for (char c : name)
        if (!isWordCharacter(c))
            return false;
    return true;
}

bool hasProcedure(std::string_view script, std::string_view name) {
    // Words in order; a declaration is "procedure" or "function" followed by the name.
    std::string_view previous;
    // previous holds the last word seen: in "procedure Button1Click(Sender" the word Button1Click
    // follows "procedure" and matches the name "button1click".
    size_t i = 0;
    while (i < script.size()) {
        // Non-word bytes are skipped without resetting previous, so "procedure\r\n  Foo" still
        // pairs the keyword with Foo.
        if (!isWordCharacter(script[i])) {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < script.size() && isWordCharacter(script[i]))
            ++i;
        const std::string_view word = script.substr(start, i - start);
        if ((equalsIgnoreAsciiCase(previous, "procedure") || equalsIgnoreAsciiCase(previous, "function")) &&
            equalsIgnoreAsciiCase(word, name))
            return true;
        previous = word;
    }
    return false;
}

std::string withEmptyProcedure(std::string_view script, std::string_view name, std::string_view parameters) {
    const std::string procedure =
        "procedure " + std::string(name) + "(" + std::string(parameters) + ");\r\nbegin\r\n\r\nend;\r\n\r\n";
    // A script that trims to nothing becomes the stub followed by an empty main block ending in
    // "end.".
    if (trimControls(script).empty())
        return procedure + "begin\r\n\r\nend.";
    const std::vector<size_t> starts = lineStarts(script);
    // Lines are walked from the last one upward, so the stub lands before the final begin-only
    // line, and any earlier begin-only lines are never reached.
    for (size_t i = starts.size(); i > 0; --i) {
        const size_t start = starts[i - 1];
        const size_t end = i < starts.size() ? starts[i] : script.size();
        std::string_view line = script.substr(start, end - start);
        // CR and LF are stripped before the comparison, so a line "  BEGIN\r\n" matches once
        // trimBlanks has removed its blanks.
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.remove_suffix(1);
        if (equalsIgnoreAsciiCase(trimBlanks(line), "begin"))
            return std::string(script.substr(0, start)) + procedure + std::string(script.substr(start));
    }
    // No main block to put it before: it goes at the end.
    return std::string(script) + "\r\n" + procedure;
}

} // namespace velkaro::report::designer
