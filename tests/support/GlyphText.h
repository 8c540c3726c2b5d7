// Reads back the texts of a PDF that went through cups-pdf.
//
// The test queues turn our PDF into level-3 PostScript with poppler and back with Ghostscript:
// fonts stay CID TrueType with their glyph ids as character codes, but the map back to Unicode is
// dropped, so pdftotext gives each glyph id as if it were a character. This maps those ids back to
// characters through the faces' own character maps. (pdftotext reorders what it takes for
// right-to-left letters, so ids from U+0590 up may come out of order: fine for Latin texts.)
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velkaro::testing {

// One word of `pdftotext -bbox`, in points from the page's top left. A word is what pdftotext saw
// between gaps: since the space glyph no longer reads as a space, usually a whole line of a text.
struct PrintedWord {
    int page = 0; // from 1
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    std::string text; // UTF-8, read back through the faces
};

// `printed` is one word as pdftotext gives it (glyph ids as code points); `faceFiles` the font
// files the report used, searched in order for each id. Ids no face maps give U+FFFD.
std::string textFromGlyphIds(std::string_view printed, const std::vector<std::string>& faceFiles);

// The words of the output of `pdftotext -bbox` (its XHTML), each read back through the faces.
std::vector<PrintedWord> printedWords(std::string_view bboxXhtml, const std::vector<std::string>& faceFiles);

// The Liberation Sans faces (regular, bold) that Arial resolves to, found through fontconfig.
std::vector<std::string> liberationSansFiles();

} // namespace velkaro::testing
