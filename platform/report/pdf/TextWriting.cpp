/*
 * Turns laid-out text into glyph drawing on a page: each run is split into pieces of equal
 * vertical offset and handed to PageContent with the text range its clusters cover, inside a
 * rotation transform when the frame is turned. FaceTable resolves library face ids to loaded
 * FontFace objects lazily and is shared by the page workers, so its lookups are serialised by a
 * mutex.
 */
#include "report/pdf/TextWriting.h"

#include "report/pdf/FontFace.h"

#include <algorithm>

namespace velkaro::report::pdf {

FaceTable::Entry FaceTable::entry(text::FaceId id) {
    const std::lock_guard lock(mutex_);
    // A slot with a null face was created by an earlier resize and not resolved yet, so the id is
    // looked up afresh.
    if (id < entries_.size() && entries_[id].face)
        return entries_[id];
    const text::Face& face = library_.face(id);
    // The cache keeps its own copy and the caller gets the entry by value, so a later resize
    // cannot invalidate what was returned.
    Entry entry{&faces_.face(face.filePath, face.faceIndex), face.syntheticBold, face.syntheticItalic};
    if (entries_.size() <= id)
        entries_.resize(size_t(id) + 1);
    entries_[id] = entry;
    return entry;
}

namespace {

// Where the characters of the cluster starting at `last` end: at the next cluster of the line
// (in any of its runs), else at the line's end; past the line's end (trailing blanks) one
// character.
size_t charactersEnd(const text::LaidOutText& text, const text::TextLine& line, uint32_t last) {
    uint32_t next = UINT32_MAX;
    // Runs are bounded by both the line's count and the text's, so a line pointing past the runs
    // is cut short.
    for (uint32_t index = line.firstRun; index < line.firstRun + line.runCount && index < text.runCount();
         ++index)
        for (const uint32_t cluster : text.run(index).clusters)
            if (cluster > last && cluster < next)
                next = cluster;
    if (next != UINT32_MAX)
        return next;
    const std::string_view bytes = text.text();
    if (last < line.textEnd)
        return std::min<size_t>(line.textEnd, bytes.size());
    size_t end = size_t(last) + 1;
    // Continuation bytes are skipped so the end falls on a character boundary: for a two-byte "é"
    // starting at last, end is last + 2.
    while (end < bytes.size() && (uint8_t(bytes[end]) & 0xC0) == 0x80)
        ++end;
    return std::min(end, bytes.size());
}

void writeRun(PageContent& page, FaceTable& faces, const text::LaidOutText& text, const text::GlyphRun& run,
              const text::TextLine& line, Rgb colour, double left, double top) {
    const FaceTable::Entry entry = faces.entry(run.face);
    GlyphRun out;
    out.face = entry.face;
    out.emSize = run.emSize;
    out.text = text.text();
    out.colour = colour;
    out.syntheticBold = entry.syntheticBold;
    out.syntheticItalic = entry.syntheticItalic;
    // The shortest of the three spans sets the count, so a run with fewer positions or clusters
    // than glyphs is never read past.
    const size_t count = std::min({run.glyphs.size(), run.positions.size(), run.clusters.size()});
    // Glyphs moved off the baseline (marks placed by the shaper) go in pieces of equal offset.
    size_t start = 0;
    while (start < count) {
        size_t end = count;
        float offset = 0;
        // Without y offsets the run goes out as one piece on the baseline; with them, neighbours
        // of equal offset are grouped, e.g. offsets 0, 0, -3, 0 give pieces [0,2), [2,3) and
        // [3,4).
        if (!run.yOffsets.empty()) {
            offset = run.yOffsets[start];
            end = start + 1;
            while (end < count && run.yOffsets[end] == offset)
                ++end;
        }
        out.glyphs = run.glyphs.subspan(start, end - start);
        out.xs = run.positions.subspan(start, end - start);
        out.clusters = run.clusters.subspan(start, end - start);
        // The piece's text ends where the characters of its highest cluster end; the piece holds
        // at least one glyph here, so max_element has something to find.
        out.textEnd = charactersEnd(text, line, *std::max_element(out.clusters.begin(), out.clusters.end()));
        out.originX = left;
        out.baselineY = top + line.baseline + offset;
        page.drawGlyphs(out);
        start = end;
    }
}

} // namespace

bool fitsInFrame(const text::LaidOutText& text) {
    // Half a unit of slack keeps layout rounding from counting as overflow; a text with no lines
    // fits.
    constexpr double kTolerance = 0.5;
    for (size_t index = 0; index < text.lineCount(); ++index) {
        const text::TextLine& line = text.line(index);
        if (line.x < -kTolerance || line.x + line.width > text.frameWidth() + kTolerance ||
            line.baseline - line.ascent < -kTolerance ||
            line.baseline + line.descent > text.frameHeight() + kTolerance)
            return false;
    }
    return true;
}

void writeLaidOutText(PageContent& page, FaceTable& faces, const text::LaidOutText& text, double left,
                      double top, Rgb colour) {
    if (text.lineCount() == 0)
        return;
    const double frameWidth = text.frameWidth(), frameHeight = text.frameHeight();
    const bool turned = text.rotation() != 0;
    if (turned) {
        // save and restore bracket the transform so it does not reach later drawing on the page.
        page.save();
        // Frame coordinates to page coordinates: the frame turned into the box (see boxPoint).
        switch (text.rotation()) {
        case 90:
            page.transform(0, -1, 1, 0, left, top + frameWidth);
            break;
        case 180:
            page.transform(-1, 0, 0, -1, left + frameWidth, top + frameHeight);
            break;
        default:
            // Any rotation other than 90 and 180 takes this branch.
            page.transform(0, 1, -1, 0, left + frameHeight, top);
        }
        // The translation now holds the box's corner, so lines and decorations are drawn in frame
        // coordinates.
        left = top = 0;
    }
    for (size_t index = 0; index < text.lineCount(); ++index) {
        const text::TextLine& line = text.line(index);
        for (uint32_t run = line.firstRun; run < line.firstRun + line.runCount && run < text.runCount();
             ++run)
            writeRun(page, faces, text, text.run(run), line, colour, left, top);
    }
    for (const text::DecorationLine& decoration : text.decorations())
        page.fillRectangle(left + decoration.x, top + decoration.y - decoration.thickness / 2,
                           decoration.width, std::max(decoration.thickness, 0.5f), colour);
    if (turned)
        page.restore();
}

} // namespace velkaro::report::pdf
