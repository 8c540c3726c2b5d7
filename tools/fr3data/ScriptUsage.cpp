/*
 * Reads a template's Pascal-style script text with plain word scans rather than a parser.
 * scanScriptDeclarations walks the words once, skipping comments and quoted strings. It collects
 * the names declared in var sections and routine headers, and the numeric type of each variable.
 * scanScriptFieldEvidence then looks at the text around each <ds."field"> and reports to its
 * callback what kind of value the nearby code implies. It uses the declarations to type any
 * variable that a field is compared with or assigned to.
 */
#include "ScriptUsage.h"

#include "base/AsciiCase.h"

#include <array>
#include <vector>

namespace velkaro::tools {

namespace {

// Names use ASCII letters, digits and underscores only; bytes from 0x80 up end a name.
bool isNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool isNamePart(char c) {
    return isNameStart(c) || (c >= '0' && c <= '9');
}

// Matches whole upper-cased type names only, so the caller must pass the word upper-cased, as the
// scanner does.
std::optional<FieldKind> numericType(std::string_view type) {
    for (std::string_view name : {"INTEGER", "INT64", "LONGINT", "CARDINAL", "WORD", "BYTE", "SMALLINT"})
        if (type == name)
            return FieldKind::Integer;
    for (std::string_view name : {"EXTENDED", "DOUBLE", "REAL", "SINGLE", "CURRENCY"})
        if (type == name)
            return FieldKind::Number;
    return std::nullopt;
}

std::string_view trimRight(std::string_view text) {
    while (!text.empty() &&
           (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

std::string_view trimLeft(std::string_view text) {
    while (!text.empty() &&
           (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' || text.front() == '\n'))
        text.remove_prefix(1);
    return text;
}

// A case-insensitive suffix test that also needs a non-name character, or nothing, before the
// suffix. So "MyIntToStr(" does not count as "IntToStr(".
bool endsWithWord(std::string_view text, std::string_view word) {
    return text.size() >= word.size() &&
           equalsIgnoreAsciiCase(text.substr(text.size() - word.size()), word) &&
           (text.size() == word.size() || !isNamePart(text[text.size() - word.size() - 1]));
}

// The name that ends `text`, upper-cased; empty when it does not end in one.
std::string lastName(std::string_view text) {
    // For "Total := Limit" this gives "LIMIT". A trailing number such as "12" is returned as "12",
    // and callers tell it apart by its first digit.
    size_t start = text.size();
    while (start > 0 && isNamePart(text[start - 1]))
        --start;
    return toAsciiUpper(text.substr(start));
}

std::string firstName(std::string_view text) {
    size_t end = 0;
    while (end < text.size() && isNamePart(text[end]))
        ++end;
    return toAsciiUpper(text.substr(0, end));
}

// A comparison operator at the start of text: its length, 0 when none.
size_t comparisonAt(std::string_view text) {
    // Two-character operators are tried first, so "<=" is not read as "<".
    for (std::string_view op : {"<>", "<=", ">=", "=", "<", ">"})
        if (text.starts_with(op))
            return op.size();
    return 0;
}

size_t comparisonBefore(std::string_view text) {
    // ":=" is tried before "=" so that an assignment removes both characters. Otherwise "x :"
    // would be left and lastName would find no name.
    for (std::string_view op : {"<>", "<=", ">=", ":=", "=", "<", ">"})
        if (text.ends_with(op))
            return op.size();
    return 0;
}

// 'text' + <ref>, <ref> + 'text', <ref> + #13: string concatenation, which a number would refuse.
bool joinedToText(std::string_view before, std::string_view after) {
    if (before.ends_with('+')) {
        const std::string_view left = trimRight(before.substr(0, before.size() - 1));
        if (left.ends_with('\''))
            return true;
        const size_t hash = left.find_last_of('#');
        // For "#13 +", the text left of '+' is "#13". Its '#' is followed only by digits, so it is
        // a character code.
        if (hash != std::string_view::npos && hash + 1 < left.size() &&
            left.substr(hash + 1).find_first_not_of("0123456789") == std::string_view::npos)
            return true; // a character code: #13
    }
    if (after.starts_with('+')) {
        const std::string_view right = trimLeft(after.substr(1));
        return right.starts_with('\'') || right.starts_with('#');
    }
    return false;
}

} // namespace

// A plain scan of the words: comments and strings skipped, var sections read, routine bodies
// followed by their begin/case/try ... end nesting.
ScriptDeclarations scanScriptDeclarations(std::string_view script) {
    ScriptDeclarations result;
    std::vector<std::string> pending; // names of a var declaration before its ':'
    bool inVarSection = false;
    bool inType = false;      // between ':' and ';' of a declaration
    bool routineName = false; // the next name is a procedure's or a function's
    bool inRoutine = false;   // from a routine's header to the end of its body
    int depth = 0;            // begin/case/try nesting inside the routine
    // Every branch advances i. An unterminated comment or string runs to the end of the script.
    for (size_t i = 0; i < script.size();) {
        const char c = script[i];
        if (c == '{') {
            const size_t end = script.find('}', i);
            i = end == std::string_view::npos ? script.size() : end + 1;
        } else if (c == '/' && i + 1 < script.size() && script[i + 1] == '/') {
            const size_t end = script.find('\n', i);
            i = end == std::string_view::npos ? script.size() : end + 1;
        } else if (c == '(' && i + 1 < script.size() && script[i + 1] == '*') {
            const size_t end = script.find("*)", i + 2);
            i = end == std::string_view::npos ? script.size() : end + 2;
        } else if (c == '\'') {
            const size_t end = script.find('\'', i + 1);
            i = end == std::string_view::npos ? script.size() : end + 1;
        } else if (isNameStart(c)) {
            const size_t start = i;
            while (i < script.size() && isNamePart(script[i]))
                ++i;
            const std::string word = toAsciiUpper(script.substr(start, i - start));
            // The word right after procedure or function is the routine's name, and it is global
            // even when it appears inside another routine.
            if (routineName) {
                result.globalNames.insert(word);
                routineName = false;
            } else if (inVarSection && inType) {
                // For "var a, b: Integer;", A and B are pending when INTEGER arrives, and both get
                // FieldKind::Integer. Commas are skipped as plain characters.
                if (const auto kind = numericType(word)) {
                    for (const std::string& name : pending)
                        result.numericVariables[name] = *kind;
                }
            } else if (word == "VAR") {
                inVarSection = true;
                inType = false;
                pending.clear();
            } else if (word == "PROCEDURE" || word == "FUNCTION") {
                // A routine header ends any open var section and restarts the nesting count. Its
                // parameter list is not read, because no var section is open.
                routineName = true;
                inRoutine = true;
                depth = 0;
                inVarSection = false;
            } else if (word == "BEGIN" || word == "CASE" || word == "TRY") {
                inVarSection = false;
                if (inRoutine)
                    ++depth;
            } else if (word == "END") {
                // Nesting is counted only inside a routine, so the main block's begin/end pairs do
                // not matter. For "procedure P; var x: Integer; begin end;", BEGIN makes depth 1
                // and END brings it back to 0, which closes the routine.
                if (inRoutine && --depth <= 0)
                    inRoutine = false;
            } else if (word == "CONST" || word == "TYPE") {
                inVarSection = false;
            } else if (inVarSection) {
                pending.push_back(word);
            }
        } else {
            // Only the first ':' of a declaration ends its name list. Names declared inside a
            // routine are locals: they stay out of globalNames but still get a numeric kind.
            if (inVarSection && c == ':' && !inType) {
                if (!inRoutine)
                    result.globalNames.insert(pending.begin(), pending.end());
                inType = true;
            } else if (inVarSection && c == ';') {
                inType = false;
                pending.clear();
            }
            ++i;
        }
    }
    return result;
}

void scanScriptFieldEvidence(
    std::string_view script, const ScriptDeclarations& declarations,
    const std::function<void(std::string_view, std::string_view, std::optional<FieldKind>)>& found) {
    auto variableKind = [&](const std::string& name) -> std::optional<FieldKind> {
        const auto it = declarations.numericVariables.find(name);
        return it == declarations.numericVariables.end() ? std::nullopt : std::optional(it->second);
    };
    constexpr size_t kLongestName = 256;
    // Every '<' is tried; a failed match just moves on to the next one.
    for (size_t at = script.find('<'); at != std::string_view::npos; at = script.find('<', at + 1)) {
        // <dataset."field">, names on one line.
        const std::string_view window = script.substr(at + 1, kLongestName);
        const size_t quote = window.find_first_of("\r\n<>\"");
        // The first of these stop characters must be a quote right after a dot, with at least one
        // character before the dot. A line break or another angle bracket coming first means this
        // '<' starts no reference.
        if (quote == std::string_view::npos || quote < 2 || window[quote] != '"' || window[quote - 1] != '.')
            continue;
        const size_t close = window.find('"', quote + 1);
        if (close == std::string_view::npos || close == quote + 1 ||
            window.substr(quote + 1, close - quote - 1).find_first_of("\r\n") != std::string_view::npos)
            continue;
        size_t end = close + 1;
        while (end < window.size() && window[end] == ' ')
            ++end;
        if (end >= window.size() || window[end] != '>')
            continue;
        const std::string_view dataset = trimControls(window.substr(0, quote - 1));
        const std::string_view field = window.substr(quote + 1, close - quote - 1);
        std::string_view before = trimRight(script.substr(0, at));
        // end is counted from the window, which starts one byte after '<'. So at + 1 + end is the
        // '>', and after starts just past it.
        const std::string_view after = trimLeft(script.substr(at + 1 + end + 1));
        // Strips a VarToStr( wrapper so the code around it decides the kind. For "'Total: ' +
        // VarToStr(<ds."t">)", before then ends with '+' after a string literal, which gives Text.
        if (endsWithWord(before, "VarToStr("))
            before = trimRight(before.substr(0, before.size() - 9));
        std::optional<FieldKind> evidence;
        // The checks run in order: conversion calls, then joining to text, then a comparison after
        // the reference, then a comparison or assignment before it.
        if (endsWithWord(before, "IntToStr(") || endsWithWord(before, "StrToInt(")) {
            evidence = FieldKind::Integer;
        } else if (endsWithWord(before, "FloatToStr(") || endsWithWord(before, "StrToFloat(")) {
            evidence = FieldKind::Number;
        } else if (joinedToText(before, after)) {
            evidence = FieldKind::Text;
        } else if (const size_t op = comparisonAt(after); op > 0) {
            const std::string_view other = trimLeft(after.substr(op));
            // "<ds."n"> > 0" gives Number. "<ds."n"> = LIMIT" gives the declared kind of LIMIT, or
            // no evidence when LIMIT has no numeric type.
            if (!other.empty() && other.front() >= '0' && other.front() <= '9')
                evidence = FieldKind::Number;
            else if (const auto kind = variableKind(firstName(other)))
                evidence = kind;
        } else if (const size_t op = comparisonBefore(before); op > 0) {
            const std::string name = lastName(trimRight(before.substr(0, before.size() - op)));
            if (!name.empty() && name.front() >= '0' && name.front() <= '9')
                evidence = FieldKind::Number; // a number literal, not a name
            else if (const auto kind = variableKind(name))
                evidence = kind;
        }
        // Called for every well-formed reference, with empty evidence when nothing around it says
        // anything.
        found(dataset, field, evidence);
    }
}

} // namespace velkaro::tools
