#pragma once

#include "report/pdf/PdfSyntax.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velkaro::report::pdf {

class FontFace;

// Picture bytes as a template holds them ("png", "jpeg", "bmp", "gif"). The bytes must stay alive
// and unchanged until the document is finished: the document knows a picture it has stored by
// their address. Pixels of transparentColor (0x00BBGGRR) become
// transparent.
struct PictureSource {
    std::string_view format;
    std::string_view bytes;
    std::optional<uint32_t> transparentColor;
};

// A line's pen: width and dash pattern in 1/96 inch; an empty dash is solid.
struct Pen {
    Rgb colour;
    double width = 1;
    std::vector<double> dash;
    enum class Cap { Butt, Round, Square } cap = Cap::Butt;
};

// Glyphs of one face drawn along a baseline. xs are the glyph origins relative to originX;
// clusters holds, for each glyph, the byte offset of its characters in text (the characters of
// a cluster run to the next larger offset of the run, or to textEnd). These give the text a
// reader extracts: the first glyph of a cluster carries its characters, glyph 0 carries none.
struct GlyphRun {
    const FontFace* face = nullptr;
    double emSize = 0; // 1/96 inch
    std::span<const uint16_t> glyphs;
    std::span<const float> xs;
    std::span<const uint32_t> clusters;
    std::string_view text;
    size_t textEnd = 0;
    double originX = 0, baselineY = 0;
    Rgb colour;
    bool syntheticBold = false;
    bool syntheticItalic = false;
};

// No-break and figure spaces share the space's glyph in many faces. A glyph first seen for one of
// them is mapped provisionally: a later plain space takes its place, so text extracts and searches
// with ordinary spaces.
[[nodiscard]] inline bool isSpaceStandIn(std::string_view characters) {
    return characters == "\xC2\xA0" || characters == "\xE2\x80\x87" || characters == "\xE2\x80\xAF";
}

// The glyphs a page used from one face, with the characters each first stood for.
struct PageFontUse {
    const FontFace* face = nullptr;
    std::vector<uint64_t> used;   // bit per glyph id drawn
    std::vector<uint64_t> mapped; // bit per glyph id whose characters are recorded
    std::vector<std::pair<uint16_t, std::string>> characters;
};

// A gradient between two colours along the line (x0,y0)-(x1,y1), page coordinates.
struct PageShading {
    double x0, y0, x1, y1;
    Rgb from, to;
};

// A page's content, built, compressed and ready to be added to a document. Building it needs no
// document, so pages can be built on several threads and added in order.
struct FinishedPage {
    double width = 0, height = 0; // 1/96 inch
    std::string content;
    bool deflated = false;
    std::vector<PageFontUse> fonts;      // resource /F<i>
    std::vector<PictureSource> pictures; // resource /Im<i>
    std::vector<PageShading> shadings;   // resource /Sh<i>
};

// Fast: zlib level 1; Compact: level 6, about a sixth smaller for twice the compressing time.
enum class Compression { None, Fast, Compact };

// Builds one page's content stream. Coordinates are in 1/96 inch from the paper's top-left
// corner, y downwards, as prepared pages give them.
class PageContent {
public:
    PageContent(double width, double height);

    void save();
    void restore();
    // Maps (x, y) to (a x + c y + e, b x + d y + f) for what follows, until restore().
    void transform(double a, double b, double c, double d, double e, double f);
    // Rotates what follows by `degrees` counter-clockwise (as a reader sees it) around (x, y).
    void rotate(double degrees, double x, double y);
    void clipRectangle(double x, double y, double width, double height);

    // Paths: built with these, then filled, stroked or used as a clip.
    void moveTo(double x, double y);
    void lineTo(double x, double y);
    void curveTo(double x1, double y1, double x2, double y2, double x3, double y3);
    void closePath();
    void rectangle(double x, double y, double width, double height);
    void ellipse(double x, double y, double width, double height);
    void fill(Rgb colour);
    void stroke(const Pen& pen);
    void fillAndStroke(Rgb colour, const Pen& pen);
    void clip();

    void fillRectangle(double x, double y, double width, double height, Rgb colour);
    void line(double x1, double y1, double x2, double y2, const Pen& pen);
    // Fills the current clip with a gradient along (x0,y0)-(x1,y1).
    void shade(const PageShading& shading);

    void drawGlyphs(const GlyphRun& run);
    // The picture scaled into the rectangle.
    void drawPicture(const PictureSource& picture, double x, double y, double width, double height);

    // Compresses the content. The builder starts a new, empty page of the same size afterwards.
    [[nodiscard]] FinishedPage finish(Compression compression);

    [[nodiscard]] size_t size() const { return content_.size(); }

private:
    // What the graphics state holds, so that repeated settings are not written again.
    struct State {
        std::optional<Rgb> fillColour;
        std::optional<Rgb> strokeColour;
        double lineWidth = -1;
        bool dashed = true;
        int cap = -1;
        int textRender = 0;
        const FontFace* font = nullptr;
        double fontSize = 0;
    };
    void begin();
    // Writes the solid lines held back (see pendingLines_).
    void flushLines();
    // Writes the path built so far (path_) and the operators that paint or clip it.
    void paintPath(const char* operators);
    void setFillColour(Rgb colour);
    void setStrokeColour(Rgb colour);
    void setPen(const Pen& pen);
    void point(double x, double y) { appendPoint(content_, x, y); }
    void appendPoint(std::string& out, double x, double y) const;
    size_t fontResource(const FontFace* face);
    void recordCharacters(PageFontUse& use, const GlyphRun& run);

    double width_, height_;
    std::string content_;
    std::string path_; // the path being built, written when it is painted
    // The last text object, reopened when the next run follows it directly: its end in content_,
    // and its line origin as written (PDF coordinates, to two decimals).
    size_t textEnd_ = 0;
    double lineX_ = 0, lineY_ = 0;
    bool lineSkewed_ = false;
    std::vector<State> states_{State{}};
    // Solid lines of one pen are held back and stroked as one path: a line that continues the
    // last one extends it, and texts that do not overlap them may go first, so that a table's
    // texts share one text object. Anything else drawn writes them out first.
    struct PendingLines {
        std::string path;
        Pen pen;
        size_t lastPoint = 0; // where the last "x y l" starts in path
        double endX = 0, endY = 0, directionX = 0, directionY = 0;
        struct Area {
            double left, top, right, bottom;
        };
        std::vector<Area> covered; // one per piece of path, pen included
    };
    PendingLines pendingLines_;
    FinishedPage page_;
};

} // namespace velkaro::report::pdf
