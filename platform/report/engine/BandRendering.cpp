/*
 * Renders one band's objects into page items for Preparation, then stretches the band when its
 * options ask for it. renderBand raises BeforePrint for each object, refreshes or recompiles
 * objects whose components changed, and dispatches each visible object to renderText,
 * renderRichText or renderObject. It records for each object the index range of the items it
 * produced, so that stretchBand can move, resize or hide all of them together. Script errors
 * become diagnostics and throw PreparationFailed through fail, row problems are queued and then
 * raised by failOnRowProblems, and a pending cancel request takes precedence over both by throwing
 * PreparationCancelled.
 */
#include "report/engine/ItemGeometry.h"
#include "report/engine/PictureRefresh.h"
#include "report/engine/Preparation.h"
#include "report/language/LanguageError.h"

#include <algorithm>

namespace velkaro::report {

namespace {

// Objects that touch the one above them within this distance still count as below it.
constexpr float kShiftTolerance = 0.5f;

} // namespace

// Every failure path calls this first, so an error caused by a cancelled handler is reported as a
// cancellation rather than as an evaluation error.
void Preparation::stopIfCancelled() {
    if (!setup_.progress || !setup_.progress->cancelRequested())
        return;
    // What the stopped script left unfinished is no problem of the report's.
    rowProblems_.clear();
    throw PreparationCancelled{};
}

void Preparation::fail(std::string objectName, std::string expression, std::string message) {
    // When the run is cancelled, this throws before any diagnostic is added.
    stopIfCancelled();
    ReportDiagnostic diagnostic{std::move(objectName), std::move(expression), std::move(message),
                                DiagnosticStage::Evaluate};
    // The text is taken before the diagnostic is moved into the list.
    const std::string text = diagnostic.describe();
    setup_.diagnostics.add(std::move(diagnostic));
    throw PreparationFailed(text);
}

void Preparation::raise(ReportEvent event, Component& component) {
    try {
        raiseEvent(*setup_.events, event, component);
    } catch (const PreparationFailed&) {
        throw;
    } catch (const Error& error) {
        fail(std::string(component.name()), std::string(component.attribute(eventPropertyName(event))),
             error.what());
    }
}

void Preparation::failOnRowProblems() {
    if (rowProblems_.empty())
        return;
    stopIfCancelled();
    // Every queued problem goes into the diagnostics, but only the first one's text is thrown.
    const std::string first = rowProblems_.entries().front().describe();
    for (const ReportDiagnostic& problem : rowProblems_.entries())
        setup_.diagnostics.add(problem);
    rowProblems_.clear();
    throw PreparationFailed(first);
}

bool Preparation::beforePrint(BandNode& band) {
    // Without an event host the band keeps its visibility and height as they are.
    if (!setup_.events)
        return band.visible;
    raise(ReportEvent::BeforePrint, *band.component);
    // The handler may hide the band or change its height, so both are read back from the
    // component.
    band.visible = band.component->visible();
    band.height = band.component->height();
    // A revision that differs from the compiled one means a handler changed the band, so it is
    // compiled again.
    if (band.component->revision() != band.revision && setup_.compiler)
        setup_.compiler->refreshBand(band);
    return band.visible;
}

void Preparation::recompileText(CompiledObject& object, BandNode& band) {
    TextObject& text = *object.text;
    text.source = std::string(object.component->text());
    DiagnosticList problems;
    // The compiling band is set only for the duration of this compile and is reset to null
    // afterwards.
    setup_.host.setCompilingBand(&band);
    text.text = CompiledText::compile(object.component->name(), text.source, text.options,
                                      setup_.host.environment(), problems);
    setup_.host.setCompilingBand(nullptr);
    // Compile problems do not throw here; renderText throws the first one when the object is
    // printed.
    text.hasCompileError = !problems.empty();
    if (text.hasCompileError) {
        text.firstCompileError = problems.entries().front().describe();
        for (const ReportDiagnostic& problem : problems.entries())
            setup_.diagnostics.add(problem);
    }
}

RenderedBand Preparation::renderBand(BandNode& band, float width) {
    RenderedBand rendered;
    // The template's height; stretchBand may change it.
    rendered.height = float(band.height);
    // Objects are told before their expressions are evaluated, hidden ones too; what a handler
    // changed on the template's object prints from this row on (and stays until changed again).
    if (setup_.events) {
        for (CompiledObject& object : band.objects) {
            raise(ReportEvent::BeforePrint, *object.component);
            if (object.kind == CompiledKind::Picture) {
                loadLinkedPicture(*object.component);
                // The counting pass keeps no pictures; its changes are seen by the final one.
                if (finalPass_)
                    refreshCompiledPicture(object, out_.pictures);
            }
            // Objects whose components are unchanged since compiling, or that have no compiler,
            // are left as they are.
            if (object.component->revision() == object.revision || !setup_.compiler)
                continue;
            setup_.compiler->refreshObject(object, *band.component);
            // Texts bound to a field are never recompiled, and other texts are recompiled only
            // when their source differs from the compiled one.
            if (object.text && !object.text->boundToField && object.component->text() != object.text->source)
                recompileText(object, band);
        }
    }
    // The counting pass needs only heights, and a band that cannot stretch has its own.
    if (!finalPass_ && !band.anyStretching)
        return rendered;
    const uint32_t appearance = band.appearance;
    if (appearance != kNoIndex)
        rendered.items.emplace_back(std::in_place_type<FrameFillItem>, Box{0, 0, width, float(band.height)},
                                    appearance, band.name);
    // itemOfObject holds each object's first item, or size_t(−1) when it has none; itemEnd holds
    // one past its last item.
    std::vector<size_t> itemOfObject(band.objects.size(), size_t(-1));
    std::vector<size_t> itemEnd(band.objects.size(), 0);
    for (size_t i = 0; i < band.objects.size(); ++i) {
        CompiledObject& object = band.objects[i];
        // Hidden objects produce no items and get no AfterData event.
        if (!object.visible)
            continue;
        itemOfObject[i] = rendered.items.size();
        if (object.kind == CompiledKind::Text)
            renderText(object, rendered.items);
        else if (object.kind == CompiledKind::RichText)
            renderRichText(object, rendered.items);
        else
            renderObject(object, rendered.items);
        itemEnd[i] = rendered.items.size();
        // An object that produced no items, such as a text hidden by its highlight, is marked as
        // having none so the stretch pass skips it.
        if (itemOfObject[i] == rendered.items.size())
            itemOfObject[i] = size_t(-1);
        else if (!object.printable)
            for (size_t item = itemOfObject[i]; item < rendered.items.size(); ++item)
                setPrintable(rendered.items[item], false);
        if (setup_.events)
            raise(ReportEvent::AfterData, *object.component);
    }
    if (band.options.stretched)
        stretchBand(band, rendered, itemOfObject, itemEnd);
    // The frame and fill follows the band's final height after stretching.
    if (appearance != kNoIndex)
        setItemHeight(rendered.items.front(), rendered.height);
    if (!band.printable)
        for (PageItem& item : rendered.items)
            setPrintable(item, false);
    return rendered;
}

void Preparation::renderText(CompiledObject& object, std::vector<PageItem>& items) {
    TextObject& text = *object.text;
    // The compile error stored by recompileText, or at compile time, surfaces here.
    if (text.hasCompileError)
        throw PreparationFailed(text.firstCompileError);
    const TextFormats formats{text.objectFormat ? &*text.objectFormat : nullptr, text.perExpression,
                              text.zeros};
    std::string value;
    if (!text.highlights.empty()) {
        Variant lastValue;
        // The value of the last evaluated expression is stored in the host counters before the
        // highlight conditions run.
        value = text.text.evaluate(context_, formats, rowProblems_, &lastValue);
        setup_.host.counters().value = std::move(lastValue);
    } else {
        value = text.text.evaluate(context_, formats, rowProblems_);
    }
    // Row problems from the text itself are raised before any highlight condition is evaluated.
    failOnRowProblems();
    const TextObject::Highlight* highlight = nullptr;
    // The first condition that is true wins. A condition that throws fails the report with that
    // condition's text.
    for (const TextObject::Highlight& candidate : text.highlights) {
        try {
            if (valueToBoolean(candidate.condition.evaluate(context_), setup_.rules)) {
                highlight = &candidate;
                break;
            }
        } catch (const Error& error) {
            fail(std::string(object.component->name()), candidate.condition.text(), error.what());
        }
    }
    // A highlight that hides the text adds no item for this row.
    if (highlight && !highlight->visible)
        return;
    // Example: values "A", "A", "B" print as "A", "", "B"; an emptied value does not replace
    // previousText.
    if (text.suppressRepeated) {
        if (value == text.previousText)
            value.clear();
        else
            text.previousText = value;
    }
    // The slot receives the value as printed, so a suppressed repeat is stored as empty.
    if (object.objectSlot != kNoIndex)
        setup_.host.setObjectText(object.objectSlot, value);
    TextItem item;
    item.box = object.box;
    item.fontColor = highlight ? highlight->fontColor : text.fontColor;
    item.appearance = highlight ? highlight->appearance : object.appearance;
    item.format = highlight ? highlight->textFormat : text.textFormat;
    item.name = object.name;
    const text::TextStyle& style = highlight ? highlight->style : text.style;
    item.rotation = int16_t(style.rotation);
    item.clipped = text.clipped;
    // The layout fits the template box; stretchBand lays it out again when the height changes and
    // the text is not top-aligned.
    item.text = setup_.layouter.layout(value, style, object.box.width, object.box.height);
    items.push_back(std::move(item));
}

void Preparation::renderRichText(CompiledObject& object, std::vector<PageItem>& items) {
    const RichObject* rich = object.rich.get();
    // The frame and fill behind the paragraphs; its height is the object's, or what the
    // paragraphs need when it stretches.
    items.emplace_back(std::in_place_type<FrameFillItem>, object.box, object.appearance, object.name);
    if (!rich)
        return;
    if (rich->hasCompileError)
        throw PreparationFailed(rich->firstCompileError);
    // Only objects that never stretch cut their paragraphs at the box.
    const bool cut = object.stretch == StretchMode::DontStretch;
    // placeRichParagraph advances y as it places each paragraph.
    float y = object.box.top + rich->gapY;
    std::vector<text::FaceRange> faces;
    for (const RichObject::Paragraph& paragraph : rich->paragraphs) {
        std::string value;
        faces.clear();
        if (paragraph.pieces.empty()) {
            value = paragraph.text.evaluate(context_, TextFormats{}, rowProblems_);
        } else {
            for (const RichObject::Paragraph::Piece& piece : paragraph.pieces) {
                const auto begin = uint32_t(value.size());
                value += piece.text.evaluate(context_, TextFormats{}, rowProblems_);
                // Face ranges are byte offsets [begin, end) into value, added only for pieces
                // whose face differs from the paragraph's and that produced text.
                if (piece.face != paragraph.layout.style.face && value.size() > begin)
                    faces.push_back({begin, uint32_t(value.size()), piece.face});
            }
        }
        failOnRowProblems();
        // A false return stops placing the object's remaining paragraphs.
        if (!placeRichParagraph(value, faces, paragraph.layout, object.box, cut, object.name, y, setup_.layouter,
                                items))
            break;
    }
}

void Preparation::renderObject(CompiledObject& object, std::vector<PageItem>& items) {
    switch (object.kind) {
    case CompiledKind::Line:
        // A line is pushed as compiled, without taking object.box.
        items.push_back(object.line);
        break;
    case CompiledKind::Shape: {
        ShapeItem shape = object.shape;
        shape.box = object.box;
        items.push_back(shape);
        break;
    }
    case CompiledKind::Picture:
        // Without a loaded picture, only the frame and fill is drawn.
        if (object.picture.picture != kNoIndex)
            items.push_back(object.picture);
        else
            items.emplace_back(std::in_place_type<FrameFillItem>, object.box, object.appearance, object.name);
        break;
    case CompiledKind::CheckBox: {
        CheckBoxItem box = object.checkBox;
        box.box = object.box;
        // Without an expression the compiled checked state stays as it is.
        if (object.valueExpression) {
            try {
                box.checked = valueToBoolean(object.valueExpression->evaluate(context_), setup_.rules);
            } catch (const Error& error) {
                fail(std::string(object.component->name()), object.valueExpression->text(), error.what());
            }
        }
        items.push_back(box);
        break;
    }
    // Subreports produce no items here, and texts and rich texts never reach this function.
    case CompiledKind::Subreport:
        break;
    case CompiledKind::Text:
    case CompiledKind::RichText:
        break;
    case CompiledKind::Barcode:
        if (object.barcode) {
            renderBarcode(object, items);
            break;
        }
        // A barcode object without barcode data is drawn as its frame only.
        [[fallthrough]];
    case CompiledKind::Gradient:
    case CompiledKind::FrameOnly:
        items.push_back(FrameFillItem{object.box, object.appearance, object.name});
        break;
    }
}

void Preparation::renderBarcode(CompiledObject& object, std::vector<PageItem>& items) {
    BarcodeObject& code = *object.barcode;
    barcode::BarcodeRequest request = code.request;
    // The literal is the default data, and an expression, when there is one, replaces it.
    request.data = code.literal;
    if (code.value) {
        try {
            request.data = valueToText(code.value->evaluate(context_), setup_.rules.settings());
        } catch (const Error& error) {
            fail(std::string(object.component->name()), code.value->text(), error.what());
        }
    }
    BarcodeItem item;
    item.box = object.box;
    item.appearance = object.appearance;
    item.name = object.name;
    auto content = std::make_shared<BarcodeDrawing>();
    content->color = code.color;
    content->format = code.textFormat;
    try {
        const barcode::BarcodeDrawing drawing = barcode::encodeBarcode(request);
        content->bars.reserve(drawing.bars.size());
        // Bars are encoded relative to the object's top-left corner and shifted onto the page
        // here.
        for (const barcode::BarRectangle& bar : drawing.bars)
            content->bars.push_back(Box{object.box.left + float(bar.x), object.box.top + float(bar.y),
                                        float(bar.width), float(bar.height)});
        if (drawing.text && !drawing.text->text.empty()) {
            const barcode::BarcodeText& caption = *drawing.text;
            content->textBox = Box{object.box.left + float(caption.x), object.box.top + float(caption.y),
                                   float(caption.width), float(caption.height)};
            // At 90 or 270 degrees the caption is laid out with width and height swapped.
            const bool turned = caption.rotation == 90 || caption.rotation == 270;
            content->humanText =
                setup_.layouter.layout(caption.text, code.textStyle, turned ? caption.height : caption.width,
                                       turned ? caption.width : caption.height);
        }
    } catch (const Error& error) {
        // Data the symbology cannot take: the object shows its frame, the reason goes to the list.
        setup_.diagnostics.add(
            {std::string(object.component->name()), request.data, error.what(), DiagnosticStage::Evaluate});
        // No BarcodeItem is pushed on failure, only the frame.
        items.emplace_back(std::in_place_type<FrameFillItem>, object.box, object.appearance, object.name);
        return;
    }
    item.drawing = std::move(content);
    items.push_back(std::move(item));
}

// Stretched band: texts that may grow take the height their lines need, objects below them move
// down by what the objects above them grew (ShiftMode), MaxHeight objects reach the band's
// bottom, and the band is as tall as its lowest object.
void Preparation::stretchBand(BandNode& band, RenderedBand& rendered, const std::vector<size_t>& itemOfObject,
                              const std::vector<size_t>& itemEnd) {
    // top and height are the new placement, and original is the template box they are compared
    // against.
    struct Placement {
        size_t object;
        size_t item;
        Box original;
        float top;
        float height;
    };
    std::vector<Placement> placements;
    for (size_t i = 0; i < band.objects.size(); ++i) {
        if (itemOfObject[i] == size_t(-1))
            continue;
        const CompiledObject& object = band.objects[i];
        // Placed from the band's final height below; they neither shift nor push others.
        if (object.align == ObjectAlign::Bottom || object.align == ObjectAlign::Client)
            continue;
        Placement placement{i, itemOfObject[i], object.box, object.box.top, object.box.height};
        if (object.stretch != StretchMode::DontStretch && object.kind == CompiledKind::RichText) {
            // The paragraphs' bottom and the gap below them.
            float lowest = object.box.top;
            // Item placement.item is the frame, so only the items after it are paragraphs.
            for (size_t item = placement.item + 1; item < itemEnd[i]; ++item)
                lowest = std::max(lowest, itemBox(rendered.items[item]).bottom());
            // Example: top 10, lowest paragraph bottom 50 and gapY 2 give a needed height of 42.
            const float needed = lowest - object.box.top + object.rich->gapY;
            placement.height =
                object.stretch == StretchMode::MaxHeight ? std::max(needed, object.box.height) : needed;
        } else if (object.stretch != StretchMode::DontStretch) {
            // Only text items take a new height here; other kinds keep their template height.
            if (const auto* textItem = std::get_if<TextItem>(&rendered.items[placement.item])) {
                const float needed = float(textItem->text.neededHeight());
                placement.height =
                    object.stretch == StretchMode::MaxHeight ? std::max(needed, object.box.height) : needed;
            }
        }
        placements.push_back(placement);
    }
    // Sorting by original top places every object after the ones above it, and the stable sort
    // keeps band order when tops are equal.
    std::stable_sort(placements.begin(), placements.end(),
                     [](const Placement& a, const Placement& b) { return a.original.top < b.original.top; });
    float bottom = 0;
    for (size_t i = 0; i < placements.size(); ++i) {
        Placement& current = placements[i];
        const ShiftMode mode = band.objects[current.object].shift;
        if (mode != ShiftMode::DontShift) {
            bool anyAbove = false;
            float shift = 0;
            for (size_t j = 0; j < i; ++j) {
                const Placement& above = placements[j];
                // An object counts as above only when its original bottom is no more than 0.5
                // below this one's top.
                if (above.original.bottom() > current.original.top + kShiftTolerance)
                    continue;
                // WhenOverlapped also requires the two objects to share some horizontal span.
                if (mode == ShiftMode::WhenOverlapped && (above.original.right() <= current.original.left ||
                                                          above.original.left >= current.original.right()))
                    continue;
                // Growth can be negative, so a shrunken object pulls the ones below it up. The
                // largest value wins: above objects that grew 20 and shrank 5 give a shift of 20.
                const float grown = (above.top + above.height) - above.original.bottom();
                shift = anyAbove ? std::max(shift, grown) : grown;
                anyAbove = true;
            }
            current.top += shift;
        }
        bottom = std::max(bottom, current.top + current.height);
    }
    // The band takes the height of its lowest placed object, which can be less than the template
    // height; it keeps the template height only when no object was placed.
    rendered.height = placements.empty() ? float(band.height) : bottom;
    for (size_t i = 0; i < band.objects.size(); ++i) {
        const CompiledObject& object = band.objects[i];
        if (itemOfObject[i] == size_t(-1) || object.align == ObjectAlign::Client)
            continue;
        // A bottom-aligned object needs the band to be at least its own height.
        if (object.align == ObjectAlign::Bottom)
            rendered.height = std::max(rendered.height, object.box.height);
    }
    for (Placement& placement : placements) {
        const CompiledObject& object = band.objects[placement.object];
        // MaxHeight objects reach the band's final bottom, which is known only at this point.
        if (object.stretch == StretchMode::MaxHeight)
            placement.height = rendered.height - placement.top;
        PageItem& item = rendered.items[placement.item];
        const float dy = placement.top - placement.original.top;
        // Every item of the object moves with it, paragraphs included.
        if (dy != 0)
            for (size_t moved = placement.item; moved < itemEnd[placement.object]; ++moved)
                moveItem(rendered.items[moved], 0, dy);
        if (placement.height != placement.original.height) {
            setItemHeight(item, placement.height);
            // Top-aligned text already sits correctly, so only centred and bottom-aligned text is
            // laid out again.
            if (auto* textItem = std::get_if<TextItem>(&item);
                textItem && object.text && textItem->text.lineCount() > 0 &&
                object.text->style.vertical != VerticalAlign::Top) {
                // Centred and bottom-aligned texts are placed again in their new height.
                const text::TextStyle& style = object.text->style;
                textItem->text = setup_.layouter.layout(textItem->text.text(), style, textItem->box.width,
                                                        textItem->box.height);
            }
        }
    }
    for (size_t i = 0; i < band.objects.size(); ++i) {
        const CompiledObject& object = band.objects[i];
        if (itemOfObject[i] == size_t(-1))
            continue;
        if (object.align != ObjectAlign::Bottom && object.align != ObjectAlign::Client)
            continue;
        PageItem& item = rendered.items[itemOfObject[i]];
        // Client objects fill the whole band, while bottom-aligned objects keep their own height.
        const float height = object.align == ObjectAlign::Client ? rendered.height : object.box.height;
        for (size_t moved = itemOfObject[i]; moved < itemEnd[i]; ++moved)
            moveItem(rendered.items[moved], 0, (rendered.height - height) - object.box.top);
        // Bottom-aligned objects keep their size; only client objects are resized and their text
        // laid out again.
        if (height == object.box.height)
            continue;
        setItemHeight(item, height);
        if (auto* textItem = std::get_if<TextItem>(&item); textItem && object.text)
            textItem->text = setup_.layouter.layout(textItem->text.text(), object.text->style,
                                                    textItem->box.width, textItem->box.height);
    }
}

} // namespace velkaro::report
