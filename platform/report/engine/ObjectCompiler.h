#pragma once

#include "report/engine/BandTree.h"
#include "report/engine/CompiledObject.h"
#include "report/engine/EngineHost.h"
#include "report/language/Diagnostics.h"
#include "report/pages/PreparedPage.h"

#include <set>
#include <string>

namespace velkaro::report {

// Where an object sits in its band after its Align, from the band's design size.
void applyAlign(Box& box, ObjectAlign align, const Component& band);
// Whether an object has a font of its own; otherwise it prints with its band's.
[[nodiscard]] bool hasOwnFont(const Component& component);

// How a text object's text is laid out: its font resolved to a face, its alignment, wrapping, gaps,
// spacing and rotation (in quarter turns).
[[nodiscard]] text::TextStyle textStyleOf(text::FontLibrary& fonts, const Component& component,
                                          const TextObjectOptions& options, const Font& font);

// The attributes that make an object's style (all but place, size, visibility and text), as one
// number that changes when any of them does.
[[nodiscard]] uint64_t styleSignature(const Component& component);

// Reads each template object once per preparation: geometry, shared frame and fill, fonts
// resolved to faces, texts compiled with their display formats, conditions compiled. The shared
// tables it fills (appearances, text formats, names, pictures) are those of the final report.
class ObjectCompiler {
public:
    ObjectCompiler(EngineHost& host, text::FontLibrary& fonts, PreparedReport& tables,
                   DiagnosticList& diagnostics);

    void compileBand(BandNode& band);
    // The report page's frame and background picture.
    void compilePageBackground(PageBands& page);
    // A listener changed the template's band or object (its revision moved on): what prints from
    // it is read again. An object's place, size, visibility, frame, fill, font and alignment
    // follow; its text is compiled again by the caller; conditional styles stay as compiled.
    void refreshBand(BandNode& band);
    void refreshObject(CompiledObject& object, const Component& band);

    [[nodiscard]] uint32_t internAppearance(const ItemAppearance& appearance);
    [[nodiscard]] uint32_t internName(std::string_view name);

private:
    // The text format of that font and style, shared with an equal one already in the table.
    [[nodiscard]] uint32_t internTextFormat(const Font& font, const text::TextStyle& style);
    CompiledObject compileObject(Component& object, const Component& band);
    void compileText(CompiledObject& object, const Component& component, const Component& band);
    void compileRichText(CompiledObject& object, const Component& component);
    // A table object: its cells as text objects in the grid of its columns and rows.
    void compileTable(Component& table, const Component& band, std::vector<CompiledObject>& objects);
    void compilePicture(CompiledObject& object, const Component& component);
    void compileLine(CompiledObject& object, const Component& component);
    void compileShape(CompiledObject& object, const Component& component);
    void compileCheckBox(CompiledObject& object, const Component& component);
    void compileBarcode(CompiledObject& object, const Component& component, const Component& band);
    void compileHighlight(TextObject& text, const CompiledObject& object, const Component& component,
                          const TextObjectOptions& options, const Highlight& highlight);
    [[nodiscard]] text::TextStyle textStyle(const Component& component, const TextObjectOptions& options,
                                            const Font& font, uint32_t& format);
    void noteUnsupported(const Component& component);

    EngineHost& host_;
    text::FontLibrary& fonts_;
    PreparedReport& tables_;
    DiagnosticList& diagnostics_;
    std::set<std::string> reportedClasses_;
};

} // namespace velkaro::report
