/*
 * Helpers shared by the PDF tests: font paths, HarfBuzz shaping into the glyph, position and
 * cluster lists a GlyphRun takes, shell commands whose output the tests inspect, and a scratch
 * folder. shape produces a Shaped, runOf places it on the page as a GlyphRun, and run drives the
 * external readers that check the written file.
 */
#pragma once

#include "report/pdf/FontFace.h"
#include "report/pdf/PageContent.h"
#include "report/pdf/PdfDocument.h"

#include <hb.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace velkaro::report::pdf::testing {

// Absolute system paths; the tests need these fonts installed there.
inline const std::string kSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
inline const std::string kSerif = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";
inline const std::string kCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

// Text shaped with the face's own advances, as the text library hands it over.
struct Shaped {
    std::string text;
    std::vector<uint16_t> glyphs;
    std::vector<float> xs;
    std::vector<uint32_t> clusters;
    double width = 0;
};

inline Shaped shape(const std::string& path, int index, const std::string& text, double emSize) {
    hb_blob_t* blob = hb_blob_create_from_file(path.c_str());
    hb_face_t* face = hb_face_create(blob, unsigned(index));
    hb_font_t* font = hb_font_create(face);
    const int upem = int(hb_face_get_upem(face));
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf8(buffer, text.data(), int(text.size()), 0, int(text.size()));
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(font, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    Shaped shaped;
    shaped.text = text;
    double x = 0;
    for (unsigned i = 0; i < count; ++i) {
        shaped.glyphs.push_back(uint16_t(infos[i].codepoint));
        // Clusters are byte offsets into the UTF-8 text, so a two-byte character shifts every
        // later cluster by two.
        shaped.clusters.push_back(infos[i].cluster);
        shaped.xs.push_back(float(x));
        // Positions are cumulative advances scaled from font units to emSize: an advance of 1000
        // on a 2000-unit em at size 16 moves 8; vertical advances and offsets are not used.
        x += positions[i].x_advance * emSize / upem;
    }
    shaped.width = x;
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return shaped;
}

inline GlyphRun runOf(const FontFace& face, const Shaped& shaped, double emSize, double x, double baseline) {
    GlyphRun run;
    // The run keeps a pointer, so face must outlive it.
    run.face = &face;
    run.emSize = emSize;
    run.glyphs = shaped.glyphs;
    run.xs = shaped.xs;
    run.clusters = shaped.clusters;
    run.text = shaped.text;
    run.textEnd = shaped.text.size();
    run.originX = x;
    run.baselineY = baseline;
    return run;
}

// Output of a shell command (stdout only).
inline std::string run(const std::string& command) {
    std::string output;
    // If popen fails the result is empty; the exit status is ignored, and stderr reaches the
    // output only when the command redirects it.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer;
        size_t read = 0;
        while ((read = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
            output.append(buffer.data(), read);
        pclose(pipe);
    }
    return output;
}

inline std::string temporaryPath(const std::string& name) {
    const auto folder = std::filesystem::temp_directory_path() / "velkaro-pdf-tests";
    // The folder is created on each call when missing; callers reusing a name overwrite the
    // earlier file.
    std::filesystem::create_directories(folder);
    return (folder / name).string();
}

// A word of `pdftotext -bbox` output, in points.
struct Word {
    std::string text;
    double xMin, yMin, xMax, yMax;
};

std::vector<Word> wordsOf(const std::string& pdfPath, int page = 1);

} // namespace velkaro::report::pdf::testing
