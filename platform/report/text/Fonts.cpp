/*
 * Turns Windows font names into installed faces through fontconfig and HarfBuzz, and caches
 * everything it learns about them. resolve builds a pattern of substitute families, the raw name
 * and a last default. It walks fontconfig's sorted matches until addFace loads one. Each face
 * lives in a deque entry together with its HarfBuzz face and font, lazily filled glyph and advance
 * caches, and a per-character fallback map. The fallback list is built from fontconfig only when a
 * character is first missing. Ids come only from resolve or fallbackFor, and the other methods
 * index the deque with them without checking.
 */
#include "report/text/Fonts.h"

#include "report/model/Appearance.h"
#include "report/text/CharTables.h"
#include "report/text/FontNames.h"

#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace velkaro::report::text {

namespace {

// Characters below this get a direct cmap cache (Latin, Greek, Cyrillic and the rest of the
// first blocks: what report strings are made of).
constexpr char32_t kDirectGlyphLimit = 0x530;

// Each face the library has loaded, with the HarfBuzz objects it owns and the caches kept for it.
struct FaceEntry {
    Face face;
    hb_face_t* harfBuzzFace = nullptr;
    hb_font_t* harfBuzzFont = nullptr;
    // Allocated by glyph() on first use, with 0x530 slots; a character absent from the face is
    // cached as 0.
    std::vector<int32_t> directGlyphs; // -1: not looked up yet
    // Sized to the face's glyph count by addFace, so any glyph id below that count has a slot.
    std::vector<float> advances;       // -1: not measured yet
    std::string language;              // charset hint of the font that resolved it
    // Only the bold and italic bits. Together with language, it is set by the first resolve
    // landing here that carries a language or a style; fallback faces inherit the synthetic choice
    // from these bits.
    uint32_t styleBits = 0;
    // Holds the answer of CharTable::forFace once asked, kNoTable included, so that call is made
    // at most once per face.
    int32_t charTable = -1; // not asked for yet
    bool fallbackListBuilt = false;
    // Kept in fontconfig's order for this face's family, style and language; the first candidate
    // that covers a character is used.
    std::vector<size_t> fallbackList; // indexes into State::candidates
    // Caches misses as well as hits; a character nobody covers maps back to this face itself.
    std::unordered_map<char32_t, FaceId> fallbacks;
};

// A scalable face fontconfig knows, kept for fallback by coverage.
struct Candidate {
    std::string filePath;
    int faceIndex = 0;
    std::string family;
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
    // A copy taken with FcCharSetCopy, released in ~State.
    FcCharSet* coverage = nullptr;
};

// Only TrueType and CFF outlines are accepted; other font formats in fontconfig's list are
// skipped.
bool isUsableFormat(FcPattern* pattern) {
    FcChar8* format = nullptr;
    if (FcPatternGetString(pattern, FC_FONTFORMAT, 0, &format) != FcResultMatch)
        return false;
    const std::string_view text(reinterpret_cast<const char*>(format));
    return text == "TrueType" || text == "CFF";
}

// Returns a copy, because the string fontconfig hands back lives inside the pattern, and the
// pattern's font set is destroyed later.
std::string patternString(FcPattern* pattern, const char* object) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch)
        return {};
    return reinterpret_cast<const char*>(value);
}

int patternInteger(FcPattern* pattern, const char* object, int fallback) {
    int value = fallback;
    if (FcPatternGetInteger(pattern, object, 0, &value) != FcResultMatch)
        return fallback;
    return value;
}

// Used when the font has no value for the tag; the value HarfBuzz returns is in font units,
// because the fonts here keep their default scale.
int metric(hb_font_t* font, hb_ot_metrics_tag_t tag, int fallback) {
    hb_position_t position = 0;
    if (!hb_ot_metrics_get_position(font, tag, &position))
        return fallback;
    return position;
}

} // namespace

struct FontLibrary::State {
    FcConfig* config = nullptr;
    // Face references handed out by face() stay valid because push_back on a deque never moves
    // existing elements.
    std::deque<FaceEntry> faces; // a deque: faces handed out stay where they are
    // The same file and index gives up to four faces, one for each combination of synthetic bold
    // and italic.
    std::map<std::tuple<std::string, int, bool, bool>, FaceId> facesByFile;
    // Keyed by the name exactly as given, so "Arial" and "arial" are resolved and cached
    // separately.
    std::map<std::tuple<std::string, uint32_t, int64_t>, FaceId> resolved;
    // Failed loads are cached as null, so a file that cannot be read is never retried. Faces of
    // one collection file share one blob.
    std::map<std::string, hb_blob_t*> blobs;
    std::vector<Candidate> candidates;
    // The key is the path and face index joined by a newline, so every face family list points at
    // the same Candidate.
    std::map<std::string, size_t> candidateByKey;

    // Each entry's HarfBuzz font and face, each blob and each candidate's coverage copy is
    // released once; the config is released last.
    ~State() {
        for (FaceEntry& entry : faces) {
            hb_font_destroy(entry.harfBuzzFont);
            hb_face_destroy(entry.harfBuzzFace);
        }
        for (auto& [path, blob] : blobs)
            hb_blob_destroy(blob);
        for (Candidate& candidate : candidates)
            FcCharSetDestroy(candidate.coverage);
        if (config)
            FcConfigDestroy(config);
    }

    hb_blob_t* blob(const std::string& path) {
        auto found = blobs.find(path);
        if (found != blobs.end())
            return found->second;
        // Returns null when the file cannot be read; that null is stored like any other blob.
        hb_blob_t* created = hb_blob_create_from_file_or_fail(path.c_str());
        blobs.emplace(path, created);
        return created;
    }

    // The id of a face file; -1 when the file does not read as a font.
    int addFace(const std::string& path, int index, const std::string& family, bool syntheticBold,
                bool syntheticItalic) {
        const auto key = std::make_tuple(path, index, syntheticBold, syntheticItalic);
        auto found = facesByFile.find(key);
        if (found != facesByFile.end())
            return found->second;
        hb_blob_t* data = blob(path);
        // The cap keeps every id below 0xFFFF, so it fits a FaceId.
        if (!data || faces.size() >= 0xFFFF)
            return -1;
        hb_face_t* harfBuzzFace = hb_face_create(data, unsigned(index));
        // A face index past the file's faces, or a file that is not a font, yields a face with no
        // glyphs; it is freed and refused.
        if (hb_face_get_glyph_count(harfBuzzFace) == 0) {
            hb_face_destroy(harfBuzzFace);
            return -1;
        }
        FaceEntry entry;
        entry.harfBuzzFace = harfBuzzFace;
        entry.harfBuzzFont = hb_font_create(harfBuzzFace);
        entry.face.filePath = path;
        entry.face.faceIndex = index;
        entry.face.familyName = family;
        entry.face.syntheticBold = syntheticBold;
        entry.face.syntheticItalic = syntheticItalic;
        FaceMetrics& metrics = entry.face.metrics;
        // At least 1, so the divisions below and in emSizeFromFontHeight never divide by zero.
        metrics.unitsPerEm = int(std::max(1u, hb_face_get_upem(harfBuzzFace)));
        hb_font_extents_t extents{};
        hb_font_get_h_extents(entry.harfBuzzFont, &extents);
        // The clipping metrics are tried first, with the hhea extents as fallback. abs makes both
        // values positive, since descenders are stated as negative.
        metrics.ascent = std::abs(
            metric(entry.harfBuzzFont, HB_OT_METRICS_TAG_HORIZONTAL_CLIPPING_ASCENT, extents.ascender));
        metrics.descent = std::abs(
            metric(entry.harfBuzzFont, HB_OT_METRICS_TAG_HORIZONTAL_CLIPPING_DESCENT, extents.descender));
        // With no usable metrics at all, ascent and descent are set to 0.9 em and 0.2 em; at 2048
        // units that gives 1843 and 409.
        if (metrics.ascent + metrics.descent == 0) {
            metrics.ascent = metrics.unitsPerEm * 9 / 10;
            metrics.descent = metrics.unitsPerEm / 5;
        }
        const int em = metrics.unitsPerEm;
        // These defaults apply when the font states no value: at 2048 units the underline sits at
        // -204 and is 102 thick, and the strike-out sits at 512.
        metrics.underlinePosition = metric(entry.harfBuzzFont, HB_OT_METRICS_TAG_UNDERLINE_OFFSET, -em / 10);
        metrics.underlineThickness = metric(entry.harfBuzzFont, HB_OT_METRICS_TAG_UNDERLINE_SIZE, em / 20);
        metrics.strikeoutPosition = metric(entry.harfBuzzFont, HB_OT_METRICS_TAG_STRIKEOUT_OFFSET, em / 4);
        metrics.strikeoutThickness = metric(entry.harfBuzzFont, HB_OT_METRICS_TAG_STRIKEOUT_SIZE, em / 20);
        // A stated thickness of zero or less is replaced too, with never less than 1 unit.
        if (metrics.underlineThickness <= 0)
            metrics.underlineThickness = std::max(1, em / 20);
        if (metrics.strikeoutThickness <= 0)
            metrics.strikeoutThickness = metrics.underlineThickness;
        entry.advances.assign(hb_face_get_glyph_count(harfBuzzFace), -1.0f);
        const FaceId id = FaceId(faces.size());
        // The id is taken before push_back, so it equals the new entry's index.
        faces.push_back(std::move(entry));
        facesByFile.emplace(key, id);
        return id;
    }

    // Scalable faces for a pattern, best first.
    std::vector<FcPattern*> sorted(FcPattern* pattern, FcFontSet*& set) {
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        // Untrimmed sorting keeps the whole ordered list. The caller must destroy the set only
        // after it has finished with the returned patterns, because they point into it.
        set = FcFontSort(config, pattern, FcFalse, nullptr, &result);
        std::vector<FcPattern*> usable;
        if (!set)
            return usable;
        for (int i = 0; i < set->nfont; ++i)
            if (isUsableFormat(set->fonts[i]))
                usable.push_back(set->fonts[i]);
        return usable;
    }

    FcPattern* stylePattern(uint32_t styleBits, std::string_view language) {
        FcPattern* pattern = FcPatternCreate();
        // Only weight, slant, scalability and an optional language are set; the family is added by
        // the caller.
        FcPatternAddInteger(pattern, FC_WEIGHT, (styleBits & kFontBold) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, (styleBits & kFontItalic) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        if (!language.empty())
            FcPatternAddString(pattern, FC_LANG,
                               reinterpret_cast<const FcChar8*>(std::string(language).c_str()));
        return pattern;
    }

    int faceFromPattern(FcPattern* match, uint32_t styleBits) {
        const std::string path = patternString(match, FC_FILE);
        const int index = patternInteger(match, FC_INDEX, 0);
        const int weight = patternInteger(match, FC_WEIGHT, FC_WEIGHT_REGULAR);
        const int slant = patternInteger(match, FC_SLANT, FC_SLANT_ROMAN);
        // Bold is asked for but the file's weight is below demibold, so the renderers must
        // embolden it. For example, bold over a regular file, weight 80, sets syntheticBold.
        const bool syntheticBold = (styleBits & kFontBold) && weight < FC_WEIGHT_DEMIBOLD;
        // Only an upright file is slanted synthetically; oblique or italic files are used as they
        // are.
        const bool syntheticItalic = (styleBits & kFontItalic) && slant == FC_SLANT_ROMAN;
        return addFace(path, index, patternString(match, FC_FAMILY), syntheticBold, syntheticItalic);
    }

    void buildFallbackList(FaceEntry& entry) {
        // The flag is set first, so a build that finds nothing is not repeated on the next missing
        // character.
        entry.fallbackListBuilt = true;
        FcPattern* pattern = stylePattern(entry.styleBits, entry.language);
        // The face's own family is added to the pattern, so fontconfig ranks faces of that family
        // and similar ones first, in that face's style and charset language.
        FcPatternAddString(pattern, FC_FAMILY,
                           reinterpret_cast<const FcChar8*>(entry.face.familyName.c_str()));
        FcFontSet* set = nullptr;
        for (FcPattern* font : sorted(pattern, set)) {
            FcCharSet* coverage = nullptr;
            // Fonts without a coverage set cannot answer coverage questions and are left out.
            if (FcPatternGetCharSet(font, FC_CHARSET, 0, &coverage) != FcResultMatch)
                continue;
            const std::string path = patternString(font, FC_FILE);
            const int index = patternInteger(font, FC_INDEX, 0);
            const std::string key = path + '\n' + std::to_string(index);
            auto found = candidateByKey.find(key);
            if (found == candidateByKey.end()) {
                found = candidateByKey.emplace(key, candidates.size()).first;
                candidates.push_back({path, index, patternString(font, FC_FAMILY),
                                      patternInteger(font, FC_WEIGHT, FC_WEIGHT_REGULAR),
                                      patternInteger(font, FC_SLANT, FC_SLANT_ROMAN),
                                      FcCharSetCopy(coverage)});
            }
            // The same candidate may appear in many faces' lists but is stored only once in
            // candidates.
            entry.fallbackList.push_back(found->second);
        }
        if (set)
            FcFontSetDestroy(set);
        FcPatternDestroy(pattern);
    }
};

// The config loaded here is used by every fontconfig call this library makes and is freed by
// ~State.
FontLibrary::FontLibrary() : state_(std::make_unique<State>()) {
    state_->config = FcInitLoadConfigAndFonts();
}

FontLibrary::~FontLibrary() = default;

FaceId FontLibrary::resolve(std::string_view windowsName, uint32_t styleBits, int64_t charset) {
    // Underline and strike-out bits are dropped, so they share one resolved face and one cache
    // entry.
    styleBits &= kFontBold | kFontItalic;
    auto key = std::make_tuple(std::string(windowsName), styleBits, charset);
    auto found = state_->resolved.find(key);
    if (found != state_->resolved.end())
        return found->second;

    const std::string_view language = charsetLanguage(charset);
    // The charset language is left out of the match itself; it is stored on the face below and
    // used only when fallbacks are searched.
    FcPattern* pattern = state_->stylePattern(styleBits, {});
    // Families are tried in this order: the metric substitutes, then the name itself, then
    // Liberation Sans.
    for (std::string_view family : substituteFamilies(windowsName))
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(std::string(family).c_str()));
    if (!windowsName.empty())
        FcPatternAddString(pattern, FC_FAMILY,
                           reinterpret_cast<const FcChar8*>(std::string(windowsName).c_str()));
    // An unknown name falls to the faces of Arial's widths, as Windows falls to its default face.
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("Liberation Sans"));
    FcFontSet* set = nullptr;
    int id = -1;
    // Matches that do not load are skipped, and the first one that addFace accepts wins.
    for (FcPattern* match : state_->sorted(pattern, set)) {
        id = state_->faceFromPattern(match, styleBits);
        if (id >= 0)
            break;
    }
    if (set)
        FcFontSetDestroy(set);
    FcPatternDestroy(pattern);
    if (id < 0)
        throw FontError("No hay ninguna fuente instalada que se pueda usar para escribir el texto.");
    FaceEntry& entry = state_->faces[size_t(id)];
    // A face already resolved with a language or a style keeps its first hints, even when another
    // name or charset resolves to it later.
    if (entry.language.empty() && entry.styleBits == 0) {
        entry.language = std::string(language);
        entry.styleBits = styleBits;
    }
    // The key was made before the bits were masked, so later calls with the same masked style hit
    // this cache.
    state_->resolved.emplace(std::move(key), FaceId(id));
    return FaceId(id);
}

const Face& FontLibrary::face(FaceId id) const {
    // at() throws std::out_of_range for an id the library never gave out.
    return state_->faces.at(id).face;
}

size_t FontLibrary::faceCount() const {
    return state_->faces.size();
}

uint16_t FontLibrary::glyph(FaceId id, char32_t character) {
    FaceEntry& entry = state_->faces[id];
    // Only the first blocks get a cache; higher code points query HarfBuzz on every call.
    if (character < kDirectGlyphLimit) {
        if (entry.directGlyphs.empty())
            entry.directGlyphs.assign(kDirectGlyphLimit, -1);
        int32_t& cached = entry.directGlyphs[character];
        if (cached < 0) {
            hb_codepoint_t glyphId = 0;
            // A missing character caches 0, which is not negative, so it is never looked up again.
            cached =
                hb_font_get_nominal_glyph(entry.harfBuzzFont, character, &glyphId) ? int32_t(glyphId) : 0;
        }
        return uint16_t(cached);
    }
    hb_codepoint_t glyphId = 0;
    return hb_font_get_nominal_glyph(entry.harfBuzzFont, character, &glyphId) ? uint16_t(glyphId) : 0;
}

double FontLibrary::advance(FaceId id, uint16_t glyph) {
    FaceEntry& entry = state_->faces[id];
    // Ids past the face's glyph count answer 0 and leave the cache unchanged.
    if (glyph >= entry.advances.size())
        return 0;
    float& cached = entry.advances[glyph];
    // -1 marks an advance not yet measured; a measured advance of 0 is cached like any other
    // value.
    if (cached < 0)
        cached = float(hb_font_get_glyph_h_advance(entry.harfBuzzFont, glyph));
    return cached;
}

FaceId FontLibrary::fallbackFor(FaceId id, char32_t character) {
    // A face that has the character is its own answer, and the fallback cache is not touched.
    if (glyph(id, character) != 0)
        return id;
    FaceEntry& entry = state_->faces[id];
    auto found = entry.fallbacks.find(character);
    if (found != entry.fallbacks.end())
        return found->second;
    // The list is built lazily here, the first time this face misses any character.
    if (!entry.fallbackListBuilt)
        state_->buildFallbackList(entry);
    FaceId chosen = id;
    const std::vector<size_t> list = entry.fallbackList;
    const uint32_t styleBits = entry.styleBits;
    // The loop runs on a copy of the list, and candidates that do not cover the character or do
    // not load are skipped.
    for (size_t candidateIndex : list) {
        const Candidate& candidate = state_->candidates[candidateIndex];
        if (!FcCharSetHasChar(candidate.coverage, character))
            continue;
        // The synthetic flags are chosen as in faceFromPattern, but against the styleBits of the
        // face that missed the character.
        const bool syntheticBold = (styleBits & kFontBold) && candidate.weight < FC_WEIGHT_DEMIBOLD;
        const bool syntheticItalic = (styleBits & kFontItalic) && candidate.slant == FC_SLANT_ROMAN;
        const int added = state_->addFace(candidate.filePath, candidate.faceIndex, candidate.family,
                                          syntheticBold, syntheticItalic);
        if (added < 0)
            continue;
        chosen = FaceId(added);
        break;
    }
    // Bounded: a text of every code point must not grow the library without end.
    std::unordered_map<char32_t, FaceId>& fallbacks = state_->faces[id].fallbacks;
    // The whole map is dropped at 65536 entries, and later lookups fill it again.
    if (fallbacks.size() >= 1 << 16)
        fallbacks.clear();
    fallbacks.emplace(character, chosen);
    return chosen;
}

double FontLibrary::emSizeFromFontHeight(FaceId id, int64_t fontHeight) const {
    const FaceMetrics& metrics = face(id).metrics;
    // A negative height is the em itself: -16 gives 16.
    if (fontHeight < 0)
        return -double(fontHeight);
    if (fontHeight == 0)
        return 13.0; // Windows' default size for a height of zero
    // A positive height is the cell, scaled to the em. Height 20 with 2048 units per em and ascent
    // plus descent of 2288 gives 20 × 2048 / 2288 ≈ 17.9.
    return double(fontHeight) * metrics.unitsPerEm / double(std::max(1, metrics.ascent + metrics.descent));
}

uint16_t FontLibrary::charTable(FaceId id) {
    FaceEntry& entry = state_->faces[id];
    // kNoTable is 65535 as an int32, not below zero, so a face refused a table is not asked again.
    if (entry.charTable < 0) {
        const Face& face = entry.face;
        entry.charTable = CharTable::forFace(face.filePath, face.faceIndex, entry.harfBuzzFont,
                                             face.metrics.unitsPerEm, face.metrics.ascent, face.metrics.descent);
    }
    return uint16_t(entry.charTable);
}

hb_font_t* FontLibrary::harfBuzzFont(FaceId id) {
    return state_->faces[id].harfBuzzFont;
}

} // namespace velkaro::report::text
