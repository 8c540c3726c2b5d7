/*
 * Builds and hands out the character tables shared by the whole process. forFace, holding one
 * mutex, looks a face file up by path and face index, fills a new table from the HarfBuzz font the
 * first time, and publishes it in a fixed array of atomic slots. get reads that array without the
 * lock, so it may only be given ids that forFace returned.
 */
#include "report/text/CharTables.h"

#include <hb.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace velkaro::report::text {

namespace {

// Ids therefore run from 0 to 4095 and can never equal kNoTable (0xFFFF).
constexpr size_t kMostTables = 4096;

struct Registry {
    std::mutex mutex;
    std::map<std::pair<std::string, int>, uint16_t> byFile;
    // Atomic slots let get() read a published table without taking the mutex.
    std::array<std::atomic<const CharTable*>, kMostTables> tables{};
    size_t count = 0;
};

// Never destroyed: texts may be read while the process ends.
Registry& registry() {
    static Registry* instance = new Registry;
    return *instance;
}

} // namespace

uint16_t CharTable::forFace(const std::string& filePath, int faceIndex, hb_font_t* font, int unitsPerEm,
                            int ascent, int descent) {
    Registry& shared = registry();
    const std::lock_guard lock(shared.mutex);
    const auto key = std::make_pair(filePath, faceIndex);
    if (auto found = shared.byFile.find(key); found != shared.byFile.end())
        return found->second;
    // Once 4096 tables exist, every new face gets kNoTable and nothing is stored for it.
    if (shared.count >= kMostTables)
        return kNoTable;
    auto table = std::make_unique<CharTable>();
    table->unitsPerEm = unitsPerEm;
    table->ascent = ascent;
    table->descent = descent;
    const auto fill = [&](char32_t begin, char32_t end) {
        for (char32_t character = begin; character < end; ++character) {
            // Below kLowEnd the index equals the code point; U+2013, for example, lands at 0x530 +
            // 0x13 = 0x543.
            size_t index = 0;
            (void)slot(character, index);
            hb_codepoint_t glyph = 0;
            // Glyph ids past 16 bits cannot be stored and become 0, the missing glyph.
            if (!hb_font_get_nominal_glyph(font, character, &glyph) || glyph > 0xFFFF)
                glyph = 0;
            const hb_position_t advance = hb_font_get_glyph_h_advance(font, glyph);
            // An advance that does not fit is left at 0: texts using it keep their own glyphs.
            const bool fits = advance >= 0 && advance <= 0xFFFF;
            table->everyAdvanceFits = table->everyAdvanceFits && fits;
            table->entries_[index] = {uint16_t(glyph), uint16_t(fits ? advance : 0)};
        }
    };
    fill(0, kLowEnd);
    fill(kPunctuationBegin, kPunctuationEnd);
    // Control characters show as blanks.
    for (char32_t character = 0; character < 0xA0; ++character)
        if (character < 0x20 || character >= 0x7F)
            table->entries_[character] = table->entries_[' '];
    const auto id = uint16_t(shared.count++);
    // The release store follows the filling, so a reader whose acquire load sees the pointer also
    // sees every entry.
    shared.tables[id].store(table.release(), std::memory_order_release);
    shared.byFile.emplace(key, id);
    return id;
}

const CharTable& CharTable::get(uint16_t id) {
    // The id must be one forFace returned; kNoTable is not a valid index here.
    return *registry().tables[id].load(std::memory_order_acquire);
}

} // namespace velkaro::report::text
