#pragma once

#include "report/pdf/PageContent.h"
#include "report/text/TextLayout.h"

#include <mutex>
#include <vector>

namespace velkaro::report::pdf {

class FontFaces;
class FontFace;

// The embedding faces of a FontLibrary's FaceIds, looked up once. The library is only read (its
// faces' files and synthetic styles), under a lock, so several page writers may share this while
// nobody else uses the library.
class FaceTable {
public:
    struct Entry {
        const FontFace* face = nullptr;
        bool syntheticBold = false;
        bool syntheticItalic = false;
    };
    FaceTable(const text::FontLibrary& library, FontFaces& faces) : library_(library), faces_(faces) {}

    // Throws velkaro::Error when the face's file cannot be loaded.
    [[nodiscard]] Entry entry(text::FaceId id);

private:
    std::mutex mutex_;
    const text::FontLibrary& library_;
    FontFaces& faces_;
    std::vector<Entry> entries_;
};

// Whether every line lies inside the text's frame, so that it needs no clipping.
[[nodiscard]] bool fitsInFrame(const text::LaidOutText& text);

// A laid-out text drawn in a box whose top-left corner is (left, top), page coordinates, in its
// colour, turned as the layout says. Clipping is the caller's.
void writeLaidOutText(PageContent& page, FaceTable& faces, const text::LaidOutText& text, double left,
                      double top, Rgb colour);

} // namespace velkaro::report::pdf
