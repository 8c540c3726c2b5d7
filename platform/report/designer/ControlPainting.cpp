#include "report/designer/ControlPainting.h"

#include "report/model/Appearance.h"
#include "report/model/ObjectOptions.h"
#include "report/render/Colors.h"

#include <QPainter>

#include <cmath>

namespace velkaro::report::designer {

namespace {

const QColor kFace(0xf0, 0xf0, 0xf0);
const QColor kShadow(0xa0, 0xa0, 0xa0);

// CRLF in stored texts becomes LF, so multi-line captions break once per line.
QString textOf(const Component& object, std::string_view attribute) {
    QString text = QString::fromStdString(std::string(object.attribute(attribute)));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

// The pixel size is the absolute font height times zoom, rounded, and at least 1. A height of -13
// at zoom 1.5 gives 19.5, which rounds to 20 px. The window-text colour is drawn as black.
void useFont(QPainter& painter, const Component& object, double zoom) {
    const Font font = readFont(object);
    QFont qfont(QString::fromStdString(font.name));
    qfont.setPixelSize(std::max(1, int(std::lround(double(std::abs(font.height)) * zoom))));
    qfont.setBold(font.style & kFontBold);
    qfont.setItalic(font.style & kFontItalic);
    painter.setFont(qfont);
    painter.setPen(render::toQColor(font.color == colors::kWindowText ? colors::kBlack : font.color));
}

// The fill comes from the Color attribute, white by default. The frame is shrunk by a pixel so its
// right and bottom edges fall inside the box.
void sunkenBox(QPainter& painter, const QRectF& box, const Component& object) {
    painter.fillRect(box, render::toQColor(object.color("Color", colors::kWhite)));
    painter.setPen(kShadow);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box.adjusted(0, 0, -1, -1));
}

// The mark is 13 px times zoom, capped at the box height, vertically centred one pixel from the
// left. A checked object gets a black dot inset by a third of the side, for square and round marks
// alike. The caption starts 5 px past the mark.
void markBeside(QPainter& painter, const QRectF& box, const Component& object, double zoom, bool round) {
    const double side = std::min(box.height(), 13.0 * zoom);
    const QRectF mark(box.left() + 1, box.center().y() - side / 2, side, side);
    painter.setPen(kShadow);
    painter.setBrush(Qt::white);
    if (round)
        painter.drawEllipse(mark);
    else
        painter.drawRect(mark);
    if (object.boolean("Checked", false)) {
        painter.setBrush(Qt::black);
        painter.drawEllipse(mark.adjusted(side / 3, side / 3, -side / 3, -side / 3));
    }
    useFont(painter, object, zoom);
    painter.drawText(box.adjusted(side + 5, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     textOf(object, "Caption"));
}

} // namespace

void paintPlaceholder(QPainter& painter, const QRectF& box, const Component& object, double zoom) {
    painter.save();
    // Clipped one pixel beyond the box on each side, so drawing stays near the object's place.
    painter.setClipRect(box.adjusted(-1, -1, 1, 1));
    const std::string& type = object.className();
    if (type == "TfrxButtonControl" || type == "TfrxBitBtnControl") {
        painter.fillRect(box, kFace);
        painter.setPen(kShadow);
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        useFont(painter, object, zoom);
        painter.drawText(box, Qt::AlignCenter, textOf(object, "Caption"));
    } else if (type == "TfrxLabelControl") {
        useFont(painter, object, zoom);
        painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, textOf(object, "Caption"));
    } else if (type == "TfrxEditControl" || type == "TfrxMemoControl" || type == "TfrxDateEditControl") {
        sunkenBox(painter, box, object);
        useFont(painter, object, zoom);
        const QString text =
            type == "TfrxMemoControl" ? textOf(object, "Lines.Text") : textOf(object, "Text");
        painter.drawText(box.adjusted(3, 2, -3, -2), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    } else if (type == "TfrxComboBoxControl" || type == "TfrxListBoxControl" ||
               type == "TfrxCheckListBoxControl") {
        sunkenBox(painter, box, object);
        useFont(painter, object, zoom);
        painter.drawText(box.adjusted(3, 2, -3, -2), Qt::AlignLeft | Qt::AlignTop, textOf(object, "Text"));
        if (type == "TfrxComboBoxControl") {
            // The button is 17 px times zoom wide, capped at the inner height. The arrow's arm is
            // a fifth of that: at zoom 1 in a 21 px box, side 17 and arm 3.4.
            const double side = std::min(box.height() - 2, 17.0 * zoom);
            const QRectF button(box.right() - side - 1, box.top() + 1, side, box.height() - 2);
            painter.fillRect(button, kFace);
            const QPointF centre = button.center();
            const double arm = side / 5;
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::black);
            painter.drawPolygon(QPolygonF({centre + QPointF(-arm, -arm / 2), centre + QPointF(arm, -arm / 2),
                                           centre + QPointF(0, arm / 2)}));
        }
    } else if (type == "TfrxCheckBoxControl" || type == "TfrxRadioButtonControl") {
        markBeside(painter, box, object, zoom, type == "TfrxRadioButtonControl");
    } else if (type == "TfrxPanelControl" || type == "TfrxGroupBoxControl") {
        painter.setPen(kShadow);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        useFont(painter, object, zoom);
        painter.drawText(box.adjusted(6, 2, -6, -2),
                         type == "TfrxPanelControl" ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignTop),
                         textOf(object, "Caption"));
    } else {
        // Subreports get a grey fill and their Page after the name; anything else gets just the
        // dotted frame and the name.
        const bool subreport = objectKind(type) == ObjectKind::Subreport;
        if (subreport)
            painter.fillRect(box, QColor(0xe4, 0xe4, 0xe4));
        painter.setPen(QPen(QColor(0x80, 0x80, 0x80), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        QFont font = painter.font();
        // 11 px times zoom, truncated, with a floor of 8 px.
        font.setPixelSize(std::max(8, int(11 * zoom)));
        painter.setFont(font);
        painter.setPen(QColor(0x60, 0x60, 0x60));
        QString caption = QString::fromStdString(std::string(object.name()));
        if (subreport && object.hasAttribute("Page"))
            caption += QStringLiteral(": ") + textOf(object, "Page");
        painter.drawText(box.adjusted(3, 2, -3, -2), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                         caption);
    }
    painter.restore();
}

} // namespace velkaro::report::designer
