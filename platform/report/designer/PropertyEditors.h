#pragma once

#include "report/model/Appearance.h"
#include "report/model/Component.h"

#include <QComboBox>
#include <QDialog>

#include <cstdint>
#include <string>

class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;

namespace velkaro::report::designer {

// A colour chooser as templates store colours: the named and the system colours, the colour
// already held when it has no name (as #RRGGBB), and "Otro color..." which opens the colour
// dialog and adds what it gives.
class ColourBox final : public QComboBox {
    Q_OBJECT

public:
    explicit ColourBox(int32_t colour, QWidget* parent = nullptr);
    [[nodiscard]] int32_t colour() const;
    void setColour(int32_t colour);

private:
    void chosen(int index);
    int lastIndex_ = 0;
};

// The font of an object: name, size in points, style, charset and colour.
class FontEditor final : public QDialog {
    Q_OBJECT

public:
    explicit FontEditor(const Font& font, QWidget* parent = nullptr);
    // The edited font; the height stays as read unless the size was changed.
    [[nodiscard]] Font font() const;

    QComboBox* name = nullptr;
    QDoubleSpinBox* size = nullptr;
    QCheckBox* bold = nullptr;
    QCheckBox* italic = nullptr;
    QCheckBox* underline = nullptr;
    QCheckBox* strikeOut = nullptr;
    QSpinBox* charset = nullptr;
    ColourBox* colour = nullptr;

private:
    Font original_;
};

// The frame of an object: its sides, line width, style and colour. Side lines that followed the
// frame's own line keep following it.
class FrameEditor final : public QDialog {
    Q_OBJECT

public:
    explicit FrameEditor(const Frame& frame, QWidget* parent = nullptr);
    [[nodiscard]] Frame frame() const;

    QCheckBox* left = nullptr;
    QCheckBox* top = nullptr;
    QCheckBox* right = nullptr;
    QCheckBox* bottom = nullptr;
    QDoubleSpinBox* width = nullptr;
    QComboBox* style = nullptr;
    ColourBox* colour = nullptr;

private:
    Frame original_;
};

// The display format of a text object: its kind and its format string.
class DisplayFormatEditor final : public QDialog {
    Q_OBJECT

public:
    // kind is the stored name (fkText, fkNumeric, fkDateTime, fkBoolean).
    DisplayFormatEditor(const std::string& kind, const std::string& format, QWidget* parent = nullptr);
    [[nodiscard]] std::string kindName() const;
    [[nodiscard]] std::string formatString() const;

    QComboBox* kind = nullptr;
    QLineEdit* format = nullptr;
};

} // namespace velkaro::report::designer
