/*
 * Turns a paragraph of UTF-32 characters into positioned glyphs grouped in runs, and records each
 * character's advance and whether it starts a cluster. Shaper::shape first tries shapeSimple,
 * which maps each character to one glyph with no HarfBuzz call. It is tried only when caching is
 * enabled and the paragraph is left to right. Otherwise shape picks a face for each character
 * through font fallback and resolves scripts and bidi levels. It then shapes each maximal stretch
 * that shares face, level and script with shapeRun. shapeRun caches glyphs in font units and
 * scales them to emSize each time it copies them out. The Cache owns the HarfBuzz buffer and the
 * scratch vectors, which are reused from call to call.
 */
#include "report/text/Shaping.h"

#include "report/text/CharTables.h"

#include <fribidi.h>
#include <hb.h>

#include <algorithm>
#include <string>
#include <unordered_map>

namespace velkaro::report::text {

namespace {

// Characters that shape as their own glyph with the face's advance in every face: no marks, no
// joining, no direction controls, no default-ignorables.
bool isSimpleCharacter(char32_t c) {
    // Returns false for any character outside the listed ranges, so that paragraph goes to full
    // shaping.
    if (c < 0x20)
        return false;
    if (c < 0x7F)
        return true;
    if (c < 0xA0 || c == 0xAD)
        return false;
    if (c < 0x300)
        return true;
    if (c >= 0x370 && c < 0x483)
        return c != 0x37A;
    if (c >= 0x48A && c < 0x530)
        return true;
    if (c >= 0x1E00 && c < 0x2000)
        return true;
    if (c >= 0x2000 && c < 0x200B)
        return true;
    if (c >= 0x2010 && c < 0x2028)
        return true;
    if (c >= 0x2030 && c < 0x205F)
        return true;
    if (c >= 0x20A0 && c < 0x20C0)
        return true;
    return c >= 0x2100 && c < 0x2150;
}

bool isMark(hb_unicode_funcs_t* unicode, char32_t c) {
    const hb_unicode_general_category_t category = hb_unicode_general_category(unicode, c);
    // Spacing marks count as marks here too, so they also stay with the preceding letter's face.
    return category == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
           category == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK ||
           category == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK;
}

int32_t wholeUnits(double units) {
    // Keeps an advance as an integer only when it is whole and within 0 to 65535. Example: 1229.0
    // gives 1229; 1229.5 or -3 gives -1.
    return units >= 0 && units <= 65535 && units == double(int32_t(units)) ? int32_t(units) : -1;
}

bool isWeakScript(hb_script_t script) {
    return script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN;
}

// Embedding levels after the Unicode bidirectional algorithm (FriBidi), or all base level when
// the paragraph has nothing right-to-left in it.
uint8_t bidiLevels(std::span<const char32_t> characters, bool rightToLeft, std::vector<uint8_t>& levels) {
    const size_t count = characters.size();
    // Filled first, so a paragraph that needs no bidi pass still leaves every character at the
    // base level.
    levels.assign(count, rightToLeft ? 1 : 0);
    std::vector<FriBidiCharType> types(count);
    const auto* text = reinterpret_cast<const FriBidiChar*>(characters.data());
    fribidi_get_bidi_types(text, FriBidiStrIndex(count), types.data());
    // The full algorithm runs only when a right-to-left, explicit, isolate or Arabic-number class
    // appears, or when the paragraph itself is right to left.
    const bool needed = rightToLeft || std::any_of(types.begin(), types.end(), [](FriBidiCharType type) {
                            return FRIBIDI_IS_RTL(type) || FRIBIDI_IS_EXPLICIT(type) ||
                                   FRIBIDI_IS_ISOLATE(type) || type == FRIBIDI_TYPE_AN;
                        });
    if (!needed || count == 0)
        return rightToLeft ? 1 : 0;
    std::vector<FriBidiBracketType> brackets(count);
    fribidi_get_bracket_types(text, FriBidiStrIndex(count), types.data(), brackets.data());
    std::vector<FriBidiLevel> computed(count);
    FriBidiParType direction = rightToLeft ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
    const FriBidiLevel highest = fribidi_get_par_embedding_levels_ex(
        types.data(), brackets.data(), FriBidiStrIndex(count), &direction, computed.data());
    // A highest level of 0 means everything resolved left to right, so the preset base levels
    // stand.
    if (highest == 0)
        return rightToLeft ? 1 : 0;
    for (size_t index = 0; index < count; ++index)
        levels[index] = uint8_t(computed[index]);
    // Returns the paragraph level from the direction FriBidi reports.
    return FRIBIDI_DIR_TO_LEVEL(direction);
}

} // namespace

struct Shaper::Cache {
    hb_buffer_t* buffer = hb_buffer_create();
    // Shaped runs in font units, keyed by face, direction, script and the run's characters.
    std::unordered_map<std::u32string, std::vector<ShapedGlyph>> runs;
    // The number of glyphs in runs; shapeRun compares it with a limit to decide when to clear the
    // cache.
    size_t storedGlyphs = 0;
    std::vector<FaceId> faces;
    std::vector<uint8_t> levels;
    std::vector<hb_script_t> scripts;
    std::u32string key;

    // The buffer is created with the cache and destroyed with it; every unshaped run reuses it
    // after clearing.
    ~Cache() { hb_buffer_destroy(buffer); }
};

Shaper::Shaper(FontLibrary& fonts, Caching caching)
    : fonts_(fonts), caching_(caching), cache_(std::make_unique<Cache>()) {}

Shaper::~Shaper() = default;

bool Shaper::shapeSimple(std::span<const char32_t> characters, FaceId face, double emSize, ShapedParagraph& out,
                         std::span<const FaceId> baseFaces) {
    // The whole paragraph must qualify; one complex character sends everything to the full path.
    for (char32_t c : characters)
        if (!isSimpleCharacter(c))
            return false;
    const size_t count = characters.size();
    out.glyphs.resize(count);
    FaceId current = FaceId(-1);
    double scale = 0;
    const CharTable* table = nullptr;
    size_t runBegin = 0;
    // There is one glyph per character, so glyph and character indices coincide, and a new run
    // starts wherever the face changes.
    for (size_t index = 0; index < count; ++index) {
        const FaceId charFace = baseFaces.empty() ? face : baseFaces[index];
        if (charFace != current) {
            if (index > 0)
                out.runs.push_back({current, 0, uint32_t(runBegin), uint32_t(index - runBegin), uint32_t(runBegin),
                                    uint32_t(index)});
            current = charFace;
            runBegin = index;
            scale = emSize / fonts_.face(charFace).metrics.unitsPerEm;
            const uint16_t tableId = fonts_.charTable(charFace);
            // A face's character table gives glyphs and advances directly; a table whose advances
            // do not all fit is not used.
            table = tableId == CharTable::kNoTable ? nullptr : &CharTable::get(tableId);
            if (table && !table->everyAdvanceFits)
                table = nullptr;
        }
        size_t slot = 0;
        const bool inTable = table && CharTable::slot(characters[index], slot);
        const uint16_t glyph = inTable ? table->at(slot).glyph : fonts_.glyph(charFace, characters[index]);
        // A missing glyph aborts the fast path except for the space character; out.glyphs may be
        // partly filled, and shape clears it.
        if (glyph == 0 && characters[index] != 0x20) {
            out.runs.clear();
            return false; // a fallback face is needed: the full path chooses it
        }
        ShapedGlyph& shaped = out.glyphs[index];
        shaped.glyph = glyph;
        shaped.face = charFace;
        const double units = inTable ? double(table->at(slot).advance) : fonts_.advance(charFace, glyph);
        // The unscaled units are also kept as a whole number when possible, through wholeUnits.
        shaped.advance = float(units * scale);
        shaped.advanceUnits = wholeUnits(units);
        shaped.xOffset = 0;
        shaped.yOffset = 0;
        shaped.character = uint32_t(index);
        out.advance[index] = shaped.advance;
        out.clusterStart[index] = 1;
    }
    out.runs.push_back(
        {current, 0, uint32_t(runBegin), uint32_t(count - runBegin), uint32_t(runBegin), uint32_t(count)});
    return true;
}

void Shaper::shape(std::span<const char32_t> characters, FaceId face, double emSize, bool rightToLeft,
                   ShapedParagraph& out, std::span<const FaceId> baseFaces) {
    // A base face list of the wrong length is ignored, and every character starts from face.
    if (baseFaces.size() != characters.size())
        baseFaces = {};
    out.glyphs.clear();
    out.runs.clear();
    out.advance.assign(characters.size(), 0.0f);
    out.clusterStart.assign(characters.size(), 0);
    out.baseLevel = rightToLeft ? 1 : 0;
    if (characters.empty())
        return;
    if (caching_ == Caching::Enabled && !rightToLeft && shapeSimple(characters, face, emSize, out, baseFaces))
        return;
    // Clears whatever a failed shapeSimple left behind before the full path fills the output
    // again.
    out.glyphs.clear();
    out.runs.clear();
    std::fill(out.advance.begin(), out.advance.end(), 0.0f);
    std::fill(out.clusterStart.begin(), out.clusterStart.end(), 0);

    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    const size_t count = characters.size();
    std::vector<FaceId>& faces = cache_->faces;
    std::vector<hb_script_t>& scripts = cache_->scripts;
    faces.resize(count);
    scripts.resize(count);
    for (size_t index = 0; index < count; ++index) {
        const char32_t c = characters[index];
        // A mark stays with its letter's face when that face has it.
        if (index > 0 && isMark(unicode, c) && fonts_.glyph(faces[index - 1], c) != 0)
            faces[index] = faces[index - 1];
        else
            faces[index] = fonts_.fallbackFor(baseFaces.empty() ? face : baseFaces[index], c);
        scripts[index] = hb_unicode_script(unicode, c);
    }
    // Common and inherited characters join the script around them.
    hb_script_t current = HB_SCRIPT_COMMON;
    // The forward pass gives weak characters the script before them. The backward pass then fills
    // leading weak characters with the first strong script after them. A paragraph with no strong
    // script ends up Latin. Example: "12 abc" makes "12 " Latin.
    for (size_t index = 0; index < count; ++index) {
        if (isWeakScript(scripts[index]))
            scripts[index] = current;
        else
            current = scripts[index];
    }
    current = HB_SCRIPT_LATIN;
    for (size_t index = count; index-- > 0;) {
        if (isWeakScript(scripts[index]))
            scripts[index] = current;
        else
            current = scripts[index];
    }
    out.baseLevel = bidiLevels(characters, rightToLeft, cache_->levels);
    const std::vector<uint8_t>& levels = cache_->levels;

    size_t begin = 0;
    while (begin < count) {
        size_t end = begin + 1;
        // Runs are maximal stretches with the same face, bidi level and script; any change starts
        // a new run.
        while (end < count && faces[end] == faces[begin] && levels[end] == levels[begin] &&
               scripts[end] == scripts[begin])
            ++end;
        ShapedRun run;
        run.face = faces[begin];
        run.level = levels[begin];
        run.beginCharacter = uint32_t(begin);
        run.endCharacter = uint32_t(end);
        shapeRun(characters, run, uint32_t(scripts[begin]), emSize, out);
        begin = end;
    }
}

void Shaper::shapeRun(std::span<const char32_t> characters, const ShapedRun& run, uint32_t script,
                      double emSize, ShapedParagraph& out) {
    const bool rightToLeft = (run.level & 1) != 0;
    const size_t runLength = run.endCharacter - run.beginCharacter;
    const double scale = emSize / fonts_.face(run.face).metrics.unitsPerEm;
    ShapedRun placed = run;
    placed.firstGlyph = uint32_t(out.glyphs.size());

    constexpr size_t kLongestCachedRun = 64;
    // The cache starts over past these: a few megabytes, far more than a report's distinct words.
    constexpr size_t kMostCachedGlyphs = 1 << 18;
    constexpr size_t kMostCachedRuns = 1 << 15;
    std::vector<ShapedGlyph>* cached = nullptr;
    // Runs longer than 64 characters are shaped every time and never stored.
    const bool useCache = caching_ == Caching::Enabled && runLength <= kLongestCachedRun;
    if (useCache) {
        std::u32string& key = cache_->key;
        key.assign({char32_t(run.face), char32_t(rightToLeft), char32_t(script)});
        key.append(characters.data() + run.beginCharacter, runLength);
        auto found = cache_->runs.find(key);
        if (found != cache_->runs.end())
            cached = &found->second;
    }
    if (!cached) {
        hb_buffer_t* buffer = cache_->buffer;
        hb_buffer_clear_contents(buffer);
        // The whole text goes into the buffer with only the run selected, so HarfBuzz sees the
        // context around the run and clusters are indices into the whole paragraph.
        hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(characters.data()),
                            int(characters.size()), run.beginCharacter, int(runLength));
        hb_buffer_set_direction(buffer, rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_set_script(buffer, hb_script_t(script));
        // Monotone-grapheme clusters keep the cluster values in character order, with marks merged
        // into their base.
        hb_buffer_set_cluster_level(buffer, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_GRAPHEMES);
        // Kerning, standard ligatures and contextual ligatures are switched off for the whole run,
        // so the shaped advances contain no kerning.
        static const hb_feature_t kFeatures[] = {
            {HB_TAG('k', 'e', 'r', 'n'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
            {HB_TAG('l', 'i', 'g', 'a'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
            {HB_TAG('c', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
        };
        hb_shape(fonts_.harfBuzzFont(run.face), buffer, kFeatures, 3);
        unsigned int glyphCount = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &glyphCount);
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &glyphCount);
        std::vector<ShapedGlyph> shaped(glyphCount);
        for (unsigned int index = 0; index < glyphCount; ++index) {
            shaped[index].glyph = uint16_t(infos[index].codepoint);
            shaped[index].face = run.face;
            shaped[index].advance = float(positions[index].x_advance);
            shaped[index].advanceUnits = positions[index].x_advance;
            shaped[index].xOffset = float(positions[index].x_offset);
            // HarfBuzz's y axis points up, so the sign is flipped for the stored offset.
            shaped[index].yOffset = float(-positions[index].y_offset);
            shaped[index].character =
                std::min(infos[index].cluster, run.endCharacter - 1) - run.beginCharacter;
        }
        if (useCache) {
            // The whole cache is cleared before adding, once either limit is passed, rather than
            // evicting single entries.
            if (cache_->storedGlyphs > kMostCachedGlyphs || cache_->runs.size() > kMostCachedRuns) {
                cache_->runs.clear();
                cache_->storedGlyphs = 0;
            }
            cache_->storedGlyphs += shaped.size();
            cached = &cache_->runs.emplace(cache_->key, std::move(shaped)).first->second;
        } else {
            // Uncached glyphs are scaled here from font units to emSize and moved to absolute
            // character indices.
            for (const ShapedGlyph& glyph : shaped) {
                ShapedGlyph& added = out.glyphs.emplace_back(glyph);
                added.advance = float(glyph.advance * scale);
                added.xOffset = float(glyph.xOffset * scale);
                added.yOffset = float(glyph.yOffset * scale);
                added.character = glyph.character + run.beginCharacter;
            }
        }
    }
    if (cached) {
        // Cached glyphs stay in font units and are scaled on every copy, so the same entry serves
        // any emSize.
        for (const ShapedGlyph& glyph : *cached) {
            ShapedGlyph& added = out.glyphs.emplace_back(glyph);
            added.advance = float(glyph.advance * scale);
            added.xOffset = float(glyph.xOffset * scale);
            added.yOffset = float(glyph.yOffset * scale);
            added.character = glyph.character + run.beginCharacter;
        }
    }
    placed.glyphCount = uint32_t(out.glyphs.size()) - placed.firstGlyph;
    for (uint32_t index = placed.firstGlyph; index < placed.firstGlyph + placed.glyphCount; ++index) {
        const ShapedGlyph& glyph = out.glyphs[index];
        // Each glyph's advance is added to the character that starts its cluster. The other
        // characters of a cluster keep advance 0 and clusterStart 0, so they are not break points
        // between graphemes.
        out.advance[glyph.character] += glyph.advance;
        out.clusterStart[glyph.character] = 1;
    }
    out.runs.push_back(placed);
}

} // namespace velkaro::report::text
