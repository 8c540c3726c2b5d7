/*
 * Compiles the components of report bands into CompiledObject entries that preparation later
 * evaluates and draws. Each object gets its box, an appearance index and data for its kind, and
 * every expression is compiled against the engine host. Appearances, names, text formats and
 * pictures go into the shared PreparedReport tables, and objects keep only indices into them.
 * compileBand sets the host's compiling band before any expression is compiled and clears it at
 * the end, so each expression belongs to its band. Problems are added to the diagnostic list
 * instead of being thrown, and an object that cannot be drawn falls back to frame-only.
 */
#include "report/engine/ObjectCompiler.h"

#include "base/AsciiCase.h"
#include "report/engine/PictureSize.h"
#include "report/language/Compiler.h"
#include "report/language/LanguageError.h"
#include "report/model/Picture.h"
#include "report/text/RichText.h"

namespace velkaro::report {

namespace {

// The picture a property holds, with its format and size; nothing when it holds none that can be read.
std::optional<PictureResource> decodedPicture(const Component& component, std::string_view attribute) {
    // An error while reading is swallowed: a picture that cannot be read counts as no picture, so
    // the caller skips it instead of stopping the compile.
    std::optional<Picture> picture;
    try {
        picture = readPicture(component, attribute);
    } catch (const Error&) {
    }
    if (!picture || picture->image.empty())
        return std::nullopt;
    // The format and pixel size come from the image bytes; an unknown format or a zero or negative
    // size rejects the picture.
    const PictureSize size = pictureSize(picture->image);
    if (size.format.empty() || size.width <= 0 || size.height <= 0)
        return std::nullopt;
    return PictureResource{size.format, std::move(picture->image), size.width, size.height};
}

// Two class names are matched before the general kind lookup: the gradient view gets its own kind,
// and table cells compile as text.
CompiledKind compiledKind(const Component& component) {
    if (component.className() == "TfrxGradientView")
        return CompiledKind::Gradient;
    if (component.className() == "TfrxTableCell")
        return CompiledKind::Text;
    switch (objectKind(component.className())) {
    case ObjectKind::Text:
    case ObjectKind::SystemText:
        return CompiledKind::Text;
    case ObjectKind::RichText:
        return CompiledKind::RichText;
    case ObjectKind::Picture:
        return CompiledKind::Picture;
    case ObjectKind::Line:
        return CompiledKind::Line;
    case ObjectKind::Shape:
        return CompiledKind::Shape;
    case ObjectKind::Barcode:
        return CompiledKind::Barcode;
    case ObjectKind::CheckBox:
        return CompiledKind::CheckBox;
    case ObjectKind::Subreport:
        return CompiledKind::Subreport;
    default:
        // Every other kind is kept as frame and fill only; compileObject then reports it through
        // noteUnsupported.
        return CompiledKind::FrameOnly;
    }
}

// Maps the format kind one to one and copies the format string and both separators.
DisplayFormat displayFormat(const FormatText& format) {
    DisplayFormat result;
    switch (format.kind) {
    case FormatKind::Text:
        result.kind = DisplayKind::Text;
        break;
    case FormatKind::Numeric:
        result.kind = DisplayKind::Numeric;
        break;
    case FormatKind::DateTime:
        result.kind = DisplayKind::DateTime;
        break;
    case FormatKind::Boolean:
        result.kind = DisplayKind::Boolean;
        break;
    }
    result.formatString = format.formatString;
    result.decimalSeparator = format.decimalSeparator;
    result.thousandSeparator = format.thousandSeparator;
    return result;
}

// The dataset's user name for an object's DataSet/DataSetName.
std::string datasetUserName(const Component& component, EngineHost& host) {
    // An explicit dataset name wins; otherwise the DataSet reference is resolved through the host
    // to its user name; if no dataset is found, the reference itself is used as the name.
    if (!component.datasetName().empty())
        return std::string(component.datasetName());
    if (Dataset* dataset = host.findDataset(component.datasetComponentName()))
        return dataset->userName();
    return std::string(component.datasetComponentName());
}

// <Dataset."Field"> for an object bound to a field; empty without a field or without a dataset
// (then the object's own text or expression stands).
std::string fieldExpression(const Component& component, EngineHost& host) {
    if (component.dataField().empty())
        return {};
    const std::string dataset = datasetUserName(component, host);
    if (dataset.empty())
        return {};
    // Example: dataset Orders and field Total give <Orders."Total">.
    return "<" + dataset + ".\"" + std::string(component.dataField()) + "\">";
}

} // namespace

// Places the box within the band's size: for a band 500 wide and a box 100 wide, Center gives left
// 200 and Right gives 400; Width and Client also resize the box.
void applyAlign(Box& box, ObjectAlign align, const Component& band) {
    const float width = float(band.width());
    const float height = float(band.height());
    switch (align) {
    case ObjectAlign::None:
        break;
    case ObjectAlign::Left:
        box.left = 0;
        break;
    case ObjectAlign::Right:
        box.left = width - box.width;
        break;
    case ObjectAlign::Center:
        box.left = (width - box.width) / 2;
        break;
    case ObjectAlign::Width:
        box.left = 0;
        box.width = width;
        break;
    case ObjectAlign::Bottom:
        box.top = height - box.height;
        break;
    case ObjectAlign::Client:
        box = Box{0, 0, width, height};
        break;
    }
}

// The face is resolved from name, style and charset, and the font height becomes an em size for
// that face.
text::TextStyle textStyleOf(text::FontLibrary& fonts, const Component& component, const TextObjectOptions& options,
                            const Font& font) {
    text::TextStyle style;
    style.face = fonts.resolve(font.name, font.style, font.charset);
    style.emSize = fonts.emSizeFromFontHeight(style.face, font.height);
    style.styleBits = font.style;
    style.horizontal = readHorizontalAlign(component);
    style.vertical = readVerticalAlign(component);
    style.wordWrap = options.wordWrap;
    style.gapX = options.gapX;
    style.gapY = options.gapY;
    style.lineSpacing = options.lineSpacing;
    style.paragraphGap = options.paragraphGap;
    style.charSpacing = options.charSpacing;
    // Rotation is brought into 0..359 and rounded down to a quarter turn: -45 gives
    // ((-45+360)%360)=315, 315/90=3, so 270; 100 gives 90.
    style.rotation = (((options.rotation % 360) + 360) % 360) / 90 * 90;
    style.underlines = options.underlines;
    style.rightToLeft = options.rightToLeft;
    return style;
}

// An object uses its own font when it sets a font name or height or turns ParentFont off (it
// defaults to on); otherwise callers read the band's font.
bool hasOwnFont(const Component& component) {
    return component.hasAttribute("Font.Name") || component.hasAttribute("Font.Height") ||
           !component.boolean("ParentFont", true);
}

ObjectCompiler::ObjectCompiler(EngineHost& host, text::FontLibrary& fonts, PreparedReport& tables,
                               DiagnosticList& diagnostics)
    : host_(host), fonts_(fonts), tables_(tables), diagnostics_(diagnostics) {}

// Linear search: equal appearances share one index, so repeated frames and fills are stored once,
// at a cost that grows with the table.
uint32_t ObjectCompiler::internAppearance(const ItemAppearance& appearance) {
    for (size_t i = 0; i < tables_.appearances.size(); ++i) {
        if (tables_.appearances[i] == appearance)
            return uint32_t(i);
    }
    tables_.appearances.push_back(appearance);
    return uint32_t(tables_.appearances.size() - 1);
}

// Names are never merged: each call appends, so every band and object gets its own index even when
// names repeat.
uint32_t ObjectCompiler::internName(std::string_view name) {
    tables_.names.emplace_back(name);
    return uint32_t(tables_.names.size() - 1);
}

void ObjectCompiler::compileBand(BandNode& band) {
    // Expressions compiled while this band is set are tied to it through environment().
    host_.setCompilingBand(&band);
    const Component& component = *band.component;
    // Only group headers use the condition; a compile error becomes a diagnostic under
    // Name.Condition and the band keeps no condition.
    if (band.kind == BandKind::GroupHeader && !band.options.condition.empty()) {
        try {
            band.condition = compileExpression(band.options.condition, host_.environment());
        } catch (const Error& error) {
            diagnostics_.add({std::string(component.name()) + ".Condition", band.options.condition,
                              error.what(), DiagnosticStage::Compile});
        }
    }
    if (!band.options.outlineText.empty()) {
        try {
            band.outline = compileExpression(band.options.outlineText, host_.environment());
        } catch (const Error& error) {
            diagnostics_.add({std::string(component.name()) + ".OutlineText", band.options.outlineText,
                              error.what(), DiagnosticStage::Compile});
        }
    }
    // The band's stretch flag starts from the band's own option.
    band.anyStretching = band.options.stretched;
    band.name = internName(component.name());
    // refreshBand fills in the revision, Printable and the band's appearance.
    refreshBand(band);
    for (const auto& child : component.children()) {
        // Nested bands and components that are not plain objects are skipped here.
        if (bandKind(child->className()) || componentKind(child->className()) != ComponentKind::Other)
            continue;
        if (!child->hasAttribute("Left") && !child->hasAttribute("Width") && !child->hasAttribute("Height"))
            continue; // collections such as <Formats>, not objects
        // A table expands into one compiled object per drawn cell, appended straight to the band's
        // objects.
        if (child->className() == "TfrxTableObject") {
            compileTable(*child, component, band.objects);
            continue;
        }
        band.objects.push_back(compileObject(*child, component));
    }
    // Cleared so that later compiles are not tied to this band.
    host_.setCompilingBand(nullptr);
}

void ObjectCompiler::compilePageBackground(PageBands& page) {
    // A page entry without a component has nothing to compile.
    if (!page.page)
        return;
    const Component& component = *page.page;
    Frame frame = readFrame(component);
    // A page frame is interned only when it has a side or a drop shadow, paired with an empty
    // fill.
    if (frame.sides != 0 || frame.dropShadow)
        page.frameAppearance = internAppearance({frame, Fill{}});
    // A hidden back picture is not decoded; when decoding fails, backPicture stays unset.
    if (!component.boolean("BackPictureVisible", true))
        return;
    std::optional<PictureResource> picture = decodedPicture(component, "BackPicture.PropData");
    if (!picture)
        return;
    // The picture goes into the shared table and the page keeps its index.
    tables_.pictures.push_back(std::move(*picture));
    page.backPicture = uint32_t(tables_.pictures.size() - 1);
    page.backPicturePrintable = component.boolean("BackPicturePrintable", true);
}

void ObjectCompiler::refreshBand(BandNode& band) {
    const Component& component = *band.component;
    // The component's revision is recorded together with the values derived from it.
    band.revision = component.revision();
    band.printable = component.boolean("Printable", true);
    // Reset first so that, on a refresh, a band that lost its frame and fill also loses its
    // appearance.
    band.appearance = kNoIndex;
    if (componentKind(component.className()) == ComponentKind::Band) {
        const ItemAppearance appearance{readFrame(component), readFill(component)};
        // An entry is made only for a visible frame, a non-brush fill or a set background colour;
        // a plain brush without a colour stays kNoIndex.
        if (appearance.frame.sides != 0 || appearance.frame.dropShadow ||
            appearance.fill.kind != FillKind::Brush || appearance.fill.backColor != colors::kNone)
            band.appearance = internAppearance(appearance);
    }
}

CompiledObject ObjectCompiler::compileObject(Component& component, const Component& band) {
    CompiledObject object;
    object.component = &component;
    object.kind = compiledKind(component);
    // The box starts from the component's own coordinates; alignment then places it within the
    // band.
    object.box = Box{float(component.left()), float(component.top()), float(component.width()),
                     float(component.height())};
    const ViewOptions view = readViewOptions(component);
    // Objects placed directly on a page keep their coordinates, since alignment is relative to a
    // band.
    if (componentKind(band.className()) != ComponentKind::ReportPage)
        applyAlign(object.box, view.align, band);
    object.name = internName(component.name());
    // Only named text objects ask the host for a slot; without one, kNoIndex is stored.
    if (object.kind == CompiledKind::Text && !component.name().empty())
        object.objectSlot = host_.objectSlot(component.name()).value_or(kNoIndex);
    // Every object gets an appearance, even with an empty frame and fill; interning lets equal
    // ones share an index.
    object.appearance = internAppearance({readFrame(component), readFill(component)});
    object.stretch = view.stretchMode;
    object.shift = view.shiftMode;
    object.align = view.align;
    object.visible = view.visible;
    object.printable = view.printable;
    switch (object.kind) {
    case CompiledKind::Text:
        compileText(object, component, band);
        break;
    case CompiledKind::RichText:
        compileRichText(object, component);
        break;
    case CompiledKind::Line:
        compileLine(object, component);
        break;
    case CompiledKind::Shape:
        compileShape(object, component);
        break;
    case CompiledKind::Picture:
        compilePicture(object, component);
        break;
    case CompiledKind::CheckBox:
        compileCheckBox(object, component);
        break;
    // The gradient replaces the fill with default colours white to black, horizontal, and its new
    // interned appearance replaces the one set above.
    case CompiledKind::Gradient: {
        ItemAppearance appearance{readFrame(component), readFill(component)};
        appearance.fill.kind = FillKind::Gradient;
        appearance.fill.gradientStartColor = component.color("BeginColor", colors::kWhite);
        appearance.fill.gradientEndColor = component.color("EndColor", colors::kBlack);
        appearance.fill.gradientStyle = std::string(component.attribute("Style", "gsHorizontal"));
        object.appearance = internAppearance(appearance);
        break;
    }
    case CompiledKind::Barcode:
        compileBarcode(object, component, band);
        break;
    // Subreports and frame-only objects keep only their box and appearance.
    case CompiledKind::Subreport:
    case CompiledKind::FrameOnly:
        noteUnsupported(component);
        break;
    }
    // Revision and style signature are recorded after the kind-specific step has run.
    object.revision = component.revision();
    object.styleSignature = styleSignature(component);
    return object;
}

// Each class is reported once per compiler: insert returns false for a class already seen.
// Subreports are never reported.
void ObjectCompiler::noteUnsupported(const Component& component) {
    const std::string className = component.className();
    if (className == "TfrxSubreport" || !reportedClasses_.insert(className).second)
        return;
    diagnostics_.add({std::string(component.name()), className,
                      "este tipo de objeto todavía no se puede dibujar; se muestran solo su marco y su fondo",
                      DiagnosticStage::Evaluate});
}

// Every call appends a new text format, never merged, and returns its index through format.
text::TextStyle ObjectCompiler::textStyle(const Component& component, const TextObjectOptions& options,
                                          const Font& font, uint32_t& format) {
    const text::TextStyle style = textStyleOf(fonts_, component, options, font);
    tables_.textFormats.push_back({font, style});
    format = uint32_t(tables_.textFormats.size() - 1);
    return style;
}

void ObjectCompiler::compileText(CompiledObject& object, const Component& component, const Component& band) {
    auto text = std::make_unique<TextObject>();
    const TextObjectOptions options = readTextObjectOptions(component);
    // Without its own font the text takes the band's font.
    const Font font = hasOwnFont(component) ? readFont(component) : readFont(band);
    text->style = textStyle(component, options, font, text->textFormat);
    text->fontColor = font.color;
    text->suppressRepeated = options.suppressRepeated;
    text->clipped = options.clipped;
    text->zeros = options.hideZeros ? ZeroDisplay::Hide : ZeroDisplay::Show;
    // The object-wide format is set only when the file names a display-format kind or string;
    // per-expression formats are always copied in order.
    if (component.hasAttribute("DisplayFormat.Kind") || component.hasAttribute("DisplayFormat.FormatStr"))
        text->objectFormat = displayFormat(options.displayFormat);
    for (const FormatText& format : options.formats)
        text->perExpression.push_back(displayFormat(format));

    TextOptions textOptions;
    textOptions.delimiters = ExpressionDelimiters::fromProperty(options.expressionDelimiters);
    textOptions.expressions = options.allowExpressions ? ExpressionUse::Evaluate : ExpressionUse::LiteralText;
    std::string source(component.text());
    const std::string field = fieldExpression(component, host_);
    // A field binding replaces the object's text with the field wrapped in the object's
    // delimiters, and forces evaluation even when the object turns expressions off.
    if (!field.empty()) {
        source = textOptions.delimiters.open + field + textOptions.delimiters.close;
        textOptions.expressions = ExpressionUse::Evaluate;
    }
    text->source = source;
    text->options = textOptions;
    text->boundToField = !field.empty();
    // Problems are gathered locally first so the first one can be kept on the object; all of them
    // are then forwarded.
    DiagnosticList compileProblems;
    text->text =
        CompiledText::compile(component.name(), source, textOptions, host_.environment(), compileProblems);
    if (!compileProblems.empty()) {
        text->hasCompileError = true;
        text->firstCompileError = compileProblems.entries().front().describe();
        for (const ReportDiagnostic& problem : compileProblems.entries())
            diagnostics_.add(problem);
    }
    // Highlights are compiled after the text style and format are set, because each starts as a
    // copy of them.
    for (const Highlight& highlight : options.highlights)
        compileHighlight(*text, object, component, options, highlight);
    object.text = std::move(text);
}

void ObjectCompiler::compileTable(Component& table, const Component& band, std::vector<CompiledObject>& objects) {
    constexpr size_t kMostCells = 100000; // a table is a few dozen; keeps a broken file in bounds
    std::vector<float> widths;
    std::vector<Component*> rows;
    for (const auto& child : table.children()) {
        // Negative column widths and row heights count as 0.
        if (child->className() == "TfrxTableColumn")
            widths.push_back(float(std::max(0.0, child->width())));
        else if (child->className() == "TfrxTableRow")
            rows.push_back(child.get());
    }
    std::vector<float> heights;
    for (const Component* row : rows)
        heights.push_back(float(std::max(0.0, row->height())));
    // The range is cut at the end of the vector: for widths {50,60,70}, sum(widths,1,5) is
    // 60+70=130.
    const auto sum = [](const std::vector<float>& values, size_t first, size_t count) {
        float total = 0;
        for (size_t i = first; i < std::min(values.size(), first + count); ++i)
            total += values[i];
        return total;
    };
    // Cells under another's row or column span are not drawn.
    std::vector<std::vector<bool>> covered(rows.size(), std::vector<bool>(widths.size(), false));
    const float left = float(table.left()), top = float(table.top());
    size_t cells = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        size_t column = 0;
        for (const auto& child : rows[r]->children()) {
            if (child->className() != "TfrxTableCell")
                continue;
            // Cells beyond the column count are dropped from that row; once the running total
            // passes kMostCells, each later row also stops at its first cell.
            if (column >= widths.size() || ++cells > kMostCells)
                break;
            // Covered positions still take a cell entry, which is then skipped.
            const size_t here = column++;
            if (covered[r][here])
                continue;
            // Spans are clamped to 1..1000, and marking stops at the table's last row and column.
            const auto columnSpan = size_t(std::clamp<int64_t>(child->integer("ColSpan", 1), 1, 1000));
            const auto rowSpan = size_t(std::clamp<int64_t>(child->integer("RowSpan", 1), 1, 1000));
            for (size_t rr = r; rr < std::min(rows.size(), r + rowSpan); ++rr)
                for (size_t cc = here; cc < std::min(widths.size(), here + columnSpan); ++cc)
                    covered[rr][cc] = true;
            // compileObject aligns the cell against the band, but the grid box then replaces its
            // box. Example: widths {50,60,70}, heights {20,30}; the cell at row 1, column 1 with
            // ColSpan 2 gets left table.left+50, top table.top+20, width 130, height 30.
            CompiledObject cell = compileObject(*child, band);
            cell.box = Box{left + sum(widths, 0, here), top + sum(heights, 0, r), sum(widths, here, columnSpan),
                           sum(heights, r, rowSpan)};
            // The grid box is also kept apart from the box.
            cell.tableCell = cell.box;
            objects.push_back(std::move(cell));
        }
    }
}

void ObjectCompiler::compileRichText(CompiledObject& object, const Component& component) {
    const std::optional<std::string> rtf = readRichText(component);
    // Unreadable rich text is reported and the object falls back to frame-only, without rich data.
    if (!rtf) {
        diagnostics_.add({std::string(component.name()), "PropData",
                          "el texto enriquecido del objeto no se puede leer; se muestran solo su marco y su fondo",
                          DiagnosticStage::Compile});
        object.kind = CompiledKind::FrameOnly;
        return;
    }
    auto rich = std::make_unique<RichObject>();
    const TextObjectOptions options = readTextObjectOptions(component);
    rich->gapY = float(options.gapY);
    TextOptions textOptions;
    textOptions.delimiters = ExpressionDelimiters::fromProperty(options.expressionDelimiters);
    textOptions.expressions = options.allowExpressions ? ExpressionUse::Evaluate : ExpressionUse::LiteralText;
    for (const text::RichParagraph& paragraph : text::readRichText(*rtf)) {
        RichObject::Paragraph compiled;
        uint32_t format = kNoIndex;
        // Each paragraph gets its own text format from its font, adjusted by richParagraphStyle.
        compiled.layout = richParagraphStyle(paragraph, textStyle(component, options, paragraph.font, format));
        compiled.layout.textFormat = format;
        // The table entry is overwritten with the adjusted style so that it matches the
        // paragraph's layout.
        tables_.textFormats[format].style = compiled.layout.style;
        // A paragraph with several spans compiles each span with its own face; if any span fails,
        // all pieces are dropped, their problems are not forwarded, and only the whole-paragraph
        // text compiled below remains.
        if (paragraph.spans.size() > 1) {
            DiagnosticList pieceProblems;
            for (const text::RichParagraph::Span& span : paragraph.spans) {
                const Font font = spanFont(paragraph, span);
                // Span begin and end are positions in the paragraph's text.
                const std::string_view part = std::string_view(paragraph.text).substr(span.begin, span.end - span.begin);
                compiled.pieces.push_back({CompiledText::compile(component.name(), part, textOptions,
                                                                 host_.environment(), pieceProblems),
                                           fonts_.resolve(font.name, font.style, font.charset)});
            }
            if (!pieceProblems.empty())
                compiled.pieces.clear();
        }
        DiagnosticList problems;
        compiled.text =
            CompiledText::compile(component.name(), paragraph.text, textOptions, host_.environment(), problems);
        // Only the first error across all paragraphs is kept on the object; every problem is
        // forwarded.
        if (!problems.empty() && !rich->hasCompileError) {
            rich->hasCompileError = true;
            rich->firstCompileError = problems.entries().front().describe();
        }
        for (const ReportDiagnostic& problem : problems.entries())
            diagnostics_.add(problem);
        rich->paragraphs.push_back(std::move(compiled));
    }
    object.rich = std::move(rich);
}

void ObjectCompiler::compileHighlight(TextObject& text, const CompiledObject& object,
                                      const Component& component, const TextObjectOptions& options,
                                      const Highlight& highlight) {
    // A highlight with an empty condition is skipped, and one whose condition fails to compile is
    // reported and dropped.
    if (highlight.condition.empty())
        return;
    std::optional<CompiledExpression> condition;
    try {
        condition = compileExpression(highlight.condition, host_.environment());
    } catch (const Error& error) {
        diagnostics_.add({std::string(component.name()) + ".Highlight", highlight.condition, error.what(),
                          DiagnosticStage::Compile});
        return;
    }
    // The highlight starts as a copy of the object's normal look; only the parts whose apply flag
    // is set change.
    TextObject::Highlight compiled{std::move(*condition)};
    compiled.visible = highlight.visible;
    compiled.fontColor = text.fontColor;
    compiled.style = text.style;
    compiled.textFormat = text.textFormat;
    compiled.appearance = object.appearance;
    if (highlight.applyFont) {
        compiled.fontColor = highlight.font.color;
        // A highlight font appends its own text format.
        compiled.style = textStyle(component, options, highlight.font, compiled.textFormat);
    }
    // The current appearance is copied, changed and interned again; when nothing changes,
    // interning returns the same index.
    ItemAppearance appearance = tables_.appearances[object.appearance];
    // A highlight background of kNone leaves the fill as it is.
    if (highlight.applyFill && highlight.backColor != colors::kNone)
        appearance.fill.backColor = highlight.backColor;
    if (highlight.applyFrame)
        appearance.frame = highlight.frame;
    compiled.appearance = internAppearance(appearance);
    text.highlights.push_back(std::move(compiled));
}

void ObjectCompiler::compileLine(CompiledObject& object, const Component& component) {
    const Frame frame = readFrame(component);
    const LineOptions options = readLineOptions(component);
    LineItem& line = object.line;
    // The line runs from the box's top-left corner to its bottom-right corner.
    line.from = {object.box.left, object.box.top};
    line.to = {object.box.right(), object.box.bottom()};
    line.width = float(frame.width);
    line.color = frame.color;
    line.style = frame.style;
    // Each arrow end is a separate bit, so both can be set.
    line.arrows = uint8_t((options.arrowStart ? kArrowAtStart : 0) | (options.arrowEnd ? kArrowAtEnd : 0));
    line.arrowLength = float(options.arrowLength);
    line.arrowWidth = float(options.arrowWidth);
    line.name = object.name;
}

void ObjectCompiler::compileShape(CompiledObject& object, const Component& component) {
    const ShapeOptions options = readShapeOptions(component);
    object.shape.kind = options.shape;
    object.shape.curve = float(options.curve);
    object.shape.appearance = object.appearance;
    object.shape.name = object.name;
}

void ObjectCompiler::compileCheckBox(CompiledObject& object, const Component& component) {
    const CheckBoxOptions options = readCheckBoxOptions(component);
    CheckBoxItem& box = object.checkBox;
    // The checked mark maps one to one onto the drawn kinds, a line cross becoming the line mark.
    switch (options.checkStyle) {
    case CheckMark::Cross:
        box.kind = CheckKind::Cross;
        break;
    case CheckMark::Check:
        box.kind = CheckKind::Check;
        break;
    case CheckMark::LineCross:
        box.kind = CheckKind::LineMark;
        break;
    case CheckMark::Plus:
        box.kind = CheckKind::Plus;
        break;
    }
    box.checked = options.checked;
    // A minus and a line cross are both drawn as the line mark.
    if (options.uncheckStyle == UncheckMark::Cross)
        box.uncheckedKind = CheckKind::Cross;
    else if (options.uncheckStyle != UncheckMark::Empty)
        box.uncheckedKind = CheckKind::LineMark;
    box.color = options.checkColor;
    box.appearance = object.appearance;
    box.name = object.name;
    // A field binding overrides the expression; with neither, the box has no value expression and
    // shows its stored state.
    std::string expression = options.expression;
    if (const std::string field = fieldExpression(component, host_); !field.empty())
        expression = field;
    if (expression.empty())
        return;
    try {
        object.valueExpression = compileExpression(expression, host_.environment());
    } catch (const Error& error) {
        diagnostics_.add({std::string(component.name()), expression, error.what(), DiagnosticStage::Compile});
    }
}

void ObjectCompiler::compilePicture(CompiledObject& object, const Component& component) {
    const PictureOptions options = readPictureOptions(component);
    PictureItem& item = object.picture;
    item.box = object.box;
    item.appearance = object.appearance;
    item.name = object.name;
    if (options.transparent)
        item.setTransparentColor(options.transparentColor);
    // The raw picture data is kept on the object even when it cannot be decoded.
    if (const std::string* source = component.findAttribute("Picture.PropData"))
        object.pictureSource = *source;
    std::optional<PictureResource> resource = decodedPicture(component, "Picture.PropData");
    if (!resource)
        return;
    // The pixel size is read before the resource is moved into the table.
    const int width = resource->pixelWidth, height = resource->pixelHeight;
    tables_.pictures.push_back(std::move(*resource));
    item.picture = uint32_t(tables_.pictures.size() - 1);
    // The draw rectangle follows from the box and pixel size under the stretch, aspect-ratio and
    // centre options.
    item.setDrawRectangle(
        pictureDrawRectangle(item.box, width, height, options.stretched, options.keepAspectRatio, options.center));
}

void ObjectCompiler::compileBarcode(CompiledObject& object, const Component& component,
                                    const Component& band) {
    const BarcodeOptions options = readBarcodeOptions(component);
    const auto symbology = barcode::findSymbology(options.barType);
    // An unknown bar type is reported and the object falls back to frame-only.
    if (!symbology) {
        diagnostics_.add({std::string(component.name()), options.barType,
                          "tipo de código de barras desconocido; se muestran solo su marco y su fondo",
                          DiagnosticStage::Compile});
        object.kind = CompiledKind::FrameOnly;
        return;
    }
    auto code = std::make_unique<BarcodeObject>();
    code->request.symbology = *symbology;
    code->request.calcCheckSum = options.calcCheckSum;
    code->request.wideBarRatio = options.wideBarRatio;
    // A zoom of zero or less becomes 1.
    code->request.zoom = options.zoom > 0 ? options.zoom : 1.0;
    // Same quarter-turn rounding as text: -45 becomes 270.
    code->request.rotation = (((options.rotation % 360) + 360) % 360) / 90 * 90;
    code->request.showText = options.showText;
    code->request.boxWidth = object.box.width;
    code->request.boxHeight = object.box.height;
    const Font font = hasOwnFont(component) ? readFont(component) : readFont(band);
    // The caption uses fresh options with no wrap and no gaps, rotated with the bars; after the
    // style is made, alignment is forced to centre and written back into its table entry.
    TextObjectOptions textOptions;
    textOptions.wordWrap = false;
    textOptions.gapX = 0;
    textOptions.gapY = 0;
    textOptions.rotation = code->request.rotation;
    code->textStyle = textStyle(component, textOptions, font, code->textFormat);
    code->textStyle.horizontal = HorizontalAlign::Center;
    code->textStyle.vertical = VerticalAlign::Center;
    tables_.textFormats[code->textFormat].style = code->textStyle;
    const text::FaceMetrics& metrics = fonts_.face(code->textStyle.face).metrics;
    // The text height is the em size scaled by (ascent+descent)/unitsPerEm: em 10, ascent 800,
    // descent 200, units 1000 gives 10. With no units per em, the em size is used.
    code->request.textHeight =
        metrics.unitsPerEm > 0
            ? code->textStyle.emSize * double(metrics.ascent + metrics.descent) / double(metrics.unitsPerEm)
            : code->textStyle.emSize;
    code->color = font.color;
    std::string expression = options.expression;
    if (const std::string field = fieldExpression(component, host_); !field.empty())
        expression = field;
    // The literal text is kept even when an expression is compiled.
    code->literal = options.text;
    if (!expression.empty()) {
        // A compile failure is reported and leaves the value unset.
        try {
            code->value = compileExpression(expression, host_.environment());
        } catch (const Error& error) {
            diagnostics_.add(
                {std::string(component.name()), expression, error.what(), DiagnosticStage::Compile});
        }
    }
    object.barcode = std::move(code);
}

} // namespace velkaro::report
