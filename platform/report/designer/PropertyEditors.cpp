/*
 * Builds the dialogs and the colour combo the inspector uses for grouped properties: colours,
 * fonts, frames and display formats. ColourBox lists the named colours with swatches, adds a
 * colour it is given that has no listed entry, and always ends with an "Otro color..." entry that
 * opens the colour dialog; FontEditor and FrameEditor each embed one. Each dialog fills its
 * widgets from the value passed to its constructor, and the caller reads the result back through
 * font(), frame(), kindName() and formatString(). The font and frame results start from a copy of
 * the original, so fields these dialogs do not show are kept.
 */
#include "report/designer/PropertyEditors.h"

#include "report/designer/PropertyCatalogue.h"
#include "report/model/PropertyText.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>

#include <cmath>

namespace velkaro::report::designer {

namespace {

// Colours are packed with red in the low byte, so 0x0000FF fills red and 0xFF0000 fills blue;
// negative values and values above 0xFFFFFF get a transparent swatch.
QIcon swatch(int32_t colour) {
    QPixmap pixmap(12, 12);
    if (colour < 0 || colour >= 0x1000000)
        pixmap.fill(Qt::transparent); // system colours and none have no fixed colour
    else
        pixmap.fill(QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
    return QIcon(pixmap);
}

// Called last in each constructor, so the Aceptar/Cancelar row sits at the bottom of the form and
// decides the dialog's result.
void addButtons(QDialog& dialog, QFormLayout& layout) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Aceptar"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout.addRow(buttons);
}

// Always the last item of a ColourBox; setColour and chosen find it as index count() - 1.
constexpr const char* kOtherColour = "Otro color...";

// Turns one check box into its mask bit, so style and side masks can be rebuilt by OR-ing the
// results.
uint32_t bitIf(bool on, uint32_t bit) {
    return on ? bit : 0u;
}

} // namespace

// The findData check lists a value only once, under the first name that has it. The given colour
// is then selected, and it is inserted if it is not yet listed.
ColourBox::ColourBox(int32_t colour, QWidget* parent) : QComboBox(parent) {
    for (const NamedColor& named : namedColors())
        if (findData(named.value) < 0)
            addItem(swatch(named.value), QString::fromUtf8(named.name.data(), qsizetype(named.name.size())),
                    named.value);
    addItem(QString::fromUtf8(kOtherColour));
    setColour(colour);
    connect(this, &QComboBox::activated, this, &ColourBox::chosen);
}

// Reads the current item's data; chosen never leaves the "Otro color..." entry current, so this is
// a colour item's value.
int32_t ColourBox::colour() const {
    return int32_t(currentData().toInt());
}

// An unlisted colour goes just before "Otro color..." to keep that entry last: with 20 colour
// items, count() is 21, the new colour takes index 20 and "Otro color..." moves to 21. lastIndex_
// records it so a cancelled dialog can come back here.
void ColourBox::setColour(int32_t colour) {
    int index = findData(colour);
    if (index < 0) {
        index = count() - 1;
        insertItem(index, swatch(colour), QString::fromStdString(colourName(colour)), colour);
    }
    setCurrentIndex(index);
    lastIndex_ = index;
}

// Picking an ordinary colour only records it; picking the last entry opens the dialog.
void ColourBox::chosen(int index) {
    if (index != count() - 1) {
        lastIndex_ = index;
        return;
    }
    // The dialog starts on the colour chosen before, unpacked from the low-byte-red layout;
    // negative values and values above 0xFFFFFF start it on black.
    const int32_t before = int32_t(itemData(lastIndex_).toInt());
    const QColor initial = before >= 0 && before < 0x1000000
                               ? QColor(before & 0xFF, (before >> 8) & 0xFF, (before >> 16) & 0xFF)
                               : QColor(Qt::black);
    const QColor picked = QColorDialog::getColor(initial, this, QStringLiteral("Color"));
    // A cancelled dialog returns an invalid colour; the previous item is selected again.
    if (!picked.isValid()) {
        setCurrentIndex(lastIndex_);
        return;
    }
    // Packs back with red lowest: RGB(255, 128, 0) gives 0x0080FF, which setColour then adds if it
    // is unlisted.
    setColour(int32_t(picked.red() | (picked.green() << 8) | (picked.blue() << 16)));
}

FontEditor::FontEditor(const Font& font, QWidget* parent) : QDialog(parent), original_(font) {
    setWindowTitle(QStringLiteral("Fuente"));
    auto* layout = new QFormLayout(this);
    name = new QComboBox(this);
    name->setEditable(true);
    name->addItems(QFontDatabase::families());
    name->setCurrentText(QString::fromStdString(font.name));
    layout->addRow(QStringLiteral("Nombre:"), name);
    size = new QDoubleSpinBox(this);
    size->setRange(1, 999);
    size->setDecimals(1);
    // The size is shown rounded to a tenth of a point; font() compares against this same rounded
    // value to tell whether the user changed it.
    size->setValue(std::round(font.points() * 10.0) / 10.0);
    layout->addRow(QStringLiteral("Tamaño:"), size);
    auto* styles = new QHBoxLayout;
    bold = new QCheckBox(QStringLiteral("Negrita"), this);
    italic = new QCheckBox(QStringLiteral("Cursiva"), this);
    underline = new QCheckBox(QStringLiteral("Subrayada"), this);
    strikeOut = new QCheckBox(QStringLiteral("Tachada"), this);
    bold->setChecked((font.style & kFontBold) != 0);
    italic->setChecked((font.style & kFontItalic) != 0);
    underline->setChecked((font.style & kFontUnderline) != 0);
    strikeOut->setChecked((font.style & kFontStrikeOut) != 0);
    for (QCheckBox* box : {bold, italic, underline, strikeOut})
        styles->addWidget(box);
    layout->addRow(QStringLiteral("Estilo:"), styles);
    charset = new QSpinBox(this);
    charset->setRange(0, 255);
    charset->setValue(int(font.charset));
    layout->addRow(QStringLiteral("Juego de caracteres:"), charset);
    colour = new ColourBox(font.color, this);
    layout->addRow(QStringLiteral("Color:"), colour);
    addButtons(*this, *layout);
}

Font FontEditor::font() const {
    Font result = original_;
    result.name = name->currentText().toStdString();
    // The height is rewritten only when the spin box differs from the rounded size it started at,
    // so an untouched size keeps the exact stored height. A new height is negative pixels at 96
    // per inch: 12 pt gives -llround(16) = -16.
    if (std::abs(size->value() - std::round(original_.points() * 10.0) / 10.0) > 1e-9)
        result.height = -std::llround(size->value() * 96.0 / 72.0);
    // Keeps every style bit except the four shown as check boxes, then sets those four from the
    // boxes.
    uint32_t style = original_.style & ~uint32_t(kFontBold | kFontItalic | kFontUnderline | kFontStrikeOut);
    style |= bitIf(bold->isChecked(), kFontBold) | bitIf(italic->isChecked(), kFontItalic) |
             bitIf(underline->isChecked(), kFontUnderline) | bitIf(strikeOut->isChecked(), kFontStrikeOut);
    result.style = style;
    result.charset = charset->value();
    result.color = colour->colour();
    return result;
}

FrameEditor::FrameEditor(const Frame& frame, QWidget* parent) : QDialog(parent), original_(frame) {
    setWindowTitle(QStringLiteral("Bordes"));
    auto* layout = new QFormLayout(this);
    auto* sides = new QHBoxLayout;
    left = new QCheckBox(QStringLiteral("Izquierdo"), this);
    top = new QCheckBox(QStringLiteral("Superior"), this);
    right = new QCheckBox(QStringLiteral("Derecho"), this);
    bottom = new QCheckBox(QStringLiteral("Inferior"), this);
    left->setChecked((frame.sides & kFrameLeft) != 0);
    top->setChecked((frame.sides & kFrameTop) != 0);
    right->setChecked((frame.sides & kFrameRight) != 0);
    bottom->setChecked((frame.sides & kFrameBottom) != 0);
    for (QCheckBox* box : {left, top, right, bottom})
        sides->addWidget(box);
    layout->addRow(QStringLiteral("Bordes:"), sides);
    width = new QDoubleSpinBox(this);
    width->setRange(0, 100);
    width->setDecimals(2);
    width->setValue(frame.width);
    layout->addRow(QStringLiteral("Ancho:"), width);
    style = new QComboBox(this);
    // Adds every LineStyle from 0 up to Square in enum order, so a combo index equals the enum
    // value; both setCurrentIndex below and frame() rely on this.
    for (int i = 0; i <= int(LineStyle::Square); ++i)
        style->addItem(QString::fromStdString(lineStyleName(LineStyle(i))));
    style->setCurrentIndex(int(frame.style));
    layout->addRow(QStringLiteral("Estilo:"), style);
    colour = new ColourBox(frame.color, this);
    layout->addRow(QStringLiteral("Color:"), colour);
    addButtons(*this, *layout);
}

Frame FrameEditor::frame() const {
    Frame result = original_;
    // The side mask is rebuilt entirely from the four check boxes.
    result.sides = bitIf(left->isChecked(), kFrameLeft) | bitIf(top->isChecked(), kFrameTop) |
                   bitIf(right->isChecked(), kFrameRight) | bitIf(bottom->isChecked(), kFrameBottom);
    // An unedited width keeps its exact stored value, even when it has more than the two decimals
    // shown.
    if (std::abs(width->value() - original_.width) > 1e-9)
        result.width = width->value();
    result.style = LineStyle(style->currentIndex());
    result.color = colour->colour();
    // A side line equal to the original frame line (colour, style, width) is treated as following
    // it and takes the new values; side lines set apart keep their own.
    const FrameLine followed{original_.color, original_.style, original_.width};
    for (FrameLine* line : {&result.left, &result.top, &result.right, &result.bottom})
        if (*line == followed)
            *line = FrameLine{result.color, result.style, result.width};
    return result;
}

namespace {
// Stored names paired with their Spanish captions; the stored name goes into each item's data.
constexpr std::pair<const char*, const char*> kFormatKinds[] = {
    {"fkText", "Texto"}, {"fkNumeric", "Número"}, {"fkDateTime", "Fecha y hora"}, {"fkBoolean", "Lógico"}};
}

DisplayFormatEditor::DisplayFormatEditor(const std::string& kindName, const std::string& formatText,
                                         QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Formato de presentación"));
    auto* layout = new QFormLayout(this);
    kind = new QComboBox(this);
    for (const auto& [stored, shown] : kFormatKinds) {
        kind->addItem(QString::fromUtf8(shown), QString::fromUtf8(stored));
        // Matched case-insensitively. With no match, the first entry added (fkText) stays current.
        if (QString::fromStdString(kindName).compare(QString::fromUtf8(stored), Qt::CaseInsensitive) == 0)
            kind->setCurrentIndex(kind->count() - 1);
    }
    layout->addRow(QStringLiteral("Tipo:"), kind);
    format = new QLineEdit(QString::fromStdString(formatText), this);
    format->setPlaceholderText(QStringLiteral("%2.2n, dd/mm/yyyy, No,Sí..."));
    layout->addRow(QStringLiteral("Formato:"), format);
    addButtons(*this, *layout);
}

// Returns the stored name as spelled in the table, not as it was passed in.
std::string DisplayFormatEditor::kindName() const {
    return kind->currentData().toString().toStdString();
}

std::string DisplayFormatEditor::formatString() const {
    return format->text().toStdString();
}

} // namespace velkaro::report::designer
