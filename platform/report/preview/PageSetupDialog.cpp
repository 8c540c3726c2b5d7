/*
 * Builds the page setup dialog and keeps its paper combo, size boxes and orientation buttons
 * consistent. Choosing a paper fills in the size, turning the orientation swaps width and height,
 * and editing the size selects the matching paper or the custom entry. The updating_ flag stops
 * the dialog's own size changes from re-running that matching. pageSetup starts from the original
 * setup, so fields the dialog does not show pass through. The free functions read the first report
 * page among the template root's children and write paper, orientation and margins back to each of
 * them.
 */
#include "report/preview/PageSetupDialog.h"

#include "report/model/Report.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

namespace velkaro::report::preview {

namespace {

// The code of the last, custom entry; it is stored whenever no listed paper matches the size.
constexpr int64_t kCustomPaper = 256;

// A tolerance of 0.6 mm absorbs small rounding differences: 210.4 still matches 210, but 211 does
// not.
bool near(double a, double b) {
    return std::abs(a - b) < 0.6;
}

// The range is set before the value, because setting the value first would clamp it to the spin
// box's default range.
QDoubleSpinBox* millimetres(QWidget* parent, double value, double minimum, const QString& name) {
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(name);
    box->setDecimals(1);
    box->setRange(minimum, 2000);
    box->setSuffix(QStringLiteral(" mm"));
    box->setValue(value);
    return box;
}

} // namespace

const std::vector<PaperChoice>& paperChoices() {
    // Built once, on first use. The combo lists the entries in this order, so combo indices index
    // this vector. The custom entry must stay last, because sizeEdited skips it when matching and
    // falls back to it.
    static const std::vector<PaperChoice> choices = {
        {"Carta", 1, 215.9, 279.4},
        {"Oficio", 5, 215.9, 355.6},
        {"A3", 8, 297, 420},
        {"A4", 9, 210, 297},
        {"A5", 11, 148, 210},
        {"B5", 13, 182, 257},
        {"Personalizado", kCustomPaper, 0, 0},
    };
    return choices;
}

PageSetupDialog::PageSetupDialog(const PageSetup& setup, QWidget* parent)
    : QDialog(parent), original_(setup) {
    setWindowTitle(QStringLiteral("Configurar página"));
    auto* layout = new QVBoxLayout(this);

    auto* paperGroup = new QGroupBox(QStringLiteral("Papel"), this);
    auto* paperForm = new QFormLayout(paperGroup);
    paper_ = new QComboBox(paperGroup);
    paper_->setObjectName(QStringLiteral("paper"));
    for (const PaperChoice& choice : paperChoices())
        paper_->addItem(QString::fromUtf8(choice.caption));
    // A paper must be at least 10 mm on each side, while margins may go down to 0.
    width_ = millimetres(paperGroup, setup.paperWidth, 10, QStringLiteral("width"));
    height_ = millimetres(paperGroup, setup.paperHeight, 10, QStringLiteral("height"));
    paperForm->addRow(QStringLiteral("Tamaño:"), paper_);
    paperForm->addRow(QStringLiteral("Ancho:"), width_);
    paperForm->addRow(QStringLiteral("Alto:"), height_);
    layout->addWidget(paperGroup);

    auto* orientationGroup = new QGroupBox(QStringLiteral("Orientación"), this);
    auto* orientationLayout = new QHBoxLayout(orientationGroup);
    portrait_ = new QRadioButton(QStringLiteral("Vertical"), orientationGroup);
    portrait_->setObjectName(QStringLiteral("portrait"));
    landscape_ = new QRadioButton(QStringLiteral("Horizontal"), orientationGroup);
    landscape_->setObjectName(QStringLiteral("landscape"));
    (setup.orientation == Orientation::Landscape ? landscape_ : portrait_)->setChecked(true);
    orientationLayout->addWidget(portrait_);
    orientationLayout->addWidget(landscape_);
    layout->addWidget(orientationGroup);

    auto* marginGroup = new QGroupBox(QStringLiteral("Márgenes"), this);
    auto* marginForm = new QFormLayout(marginGroup);
    left_ = millimetres(marginGroup, setup.leftMargin, 0, QStringLiteral("left"));
    top_ = millimetres(marginGroup, setup.topMargin, 0, QStringLiteral("top"));
    right_ = millimetres(marginGroup, setup.rightMargin, 0, QStringLiteral("right"));
    bottom_ = millimetres(marginGroup, setup.bottomMargin, 0, QStringLiteral("bottom"));
    marginForm->addRow(QStringLiteral("Izquierdo:"), left_);
    marginForm->addRow(QStringLiteral("Superior:"), top_);
    marginForm->addRow(QStringLiteral("Derecho:"), right_);
    marginForm->addRow(QStringLiteral("Inferior:"), bottom_);
    layout->addWidget(marginGroup);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Aceptar"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Selects the combo entry for the starting size; this runs before any handler is connected.
    sizeEdited();
    // activated fires only on a user choice, not on setCurrentIndex, so sizeEdited's own index
    // changes never come back here.
    connect(paper_, &QComboBox::activated, this, &PageSetupDialog::paperChosen);
    // Only the landscape button is watched; toggled fires on both checking and unchecking, which
    // covers both directions.
    connect(landscape_, &QRadioButton::toggled, this, &PageSetupDialog::orientationChosen);
    connect(width_, &QDoubleSpinBox::valueChanged, this, &PageSetupDialog::sizeEdited);
    connect(height_, &QDoubleSpinBox::valueChanged, this, &PageSetupDialog::sizeEdited);
}

void PageSetupDialog::paperChosen(int index) {
    const PaperChoice& choice = paperChoices()[size_t(index)];
    if (choice.code == kCustomPaper)
        return; // the size stays as it is, now editable as the user's own
    // Listed sizes are portrait, so in landscape the width takes the longer side; A4 becomes 297 x
    // 210.
    const bool landscape = landscape_->isChecked();
    // While the two values are set one after the other, the size is briefly a mix of old and new;
    // updating_ keeps sizeEdited from matching against that mix.
    updating_ = true;
    width_->setValue(landscape ? choice.height : choice.width);
    height_->setValue(landscape ? choice.width : choice.height);
    updating_ = false;
}

void PageSetupDialog::orientationChosen(bool landscape) {
    // The paper turns: a landscape page is wider than high.
    const double width = width_->value(), height = height_->value();
    // The values are swapped only when the shape disagrees with the orientation. For example, 210
    // x 297 turned to landscape becomes 297 x 210, while a square or an already turned page stays
    // as it is.
    if ((landscape && width < height) || (!landscape && width > height)) {
        updating_ = true;
        width_->setValue(height);
        height_->setValue(width);
        updating_ = false;
    }
}

void PageSetupDialog::sizeEdited() {
    if (updating_)
        return;
    const double width = width_->value(), height = height_->value();
    const auto& choices = paperChoices();
    // The loop stops before the last, custom entry and uses it as the fallback. A size matches in
    // either orientation, so 297 x 210 selects A4.
    int found = int(choices.size()) - 1;
    for (size_t i = 0; i + 1 < choices.size(); ++i)
        if ((near(width, choices[i].width) && near(height, choices[i].height)) ||
            (near(width, choices[i].height) && near(height, choices[i].width)))
            found = int(i);
    // setCurrentIndex does not emit activated, so this does not loop back into paperChosen.
    paper_->setCurrentIndex(found);
}

PageSetup PageSetupDialog::pageSetup() const {
    // Starting from the original keeps every setting the dialog does not edit.
    PageSetup setup = original_;
    setup.paperWidth = width_->value();
    setup.paperHeight = height_->value();
    // The code comes from the combo, which sizeEdited keeps in step with the width and height.
    setup.paperSize = paperChoices()[size_t(paper_->currentIndex())].code;
    setup.orientation = landscape_->isChecked() ? Orientation::Landscape : Orientation::Portrait;
    setup.leftMargin = left_->value();
    setup.topMargin = top_->value();
    setup.rightMargin = right_->value();
    setup.bottomMargin = bottom_->value();
    return setup;
}

PageSetup firstReportPageSetup(const Report& report) {
    // Only direct children of the root are searched, and the first report page found wins.
    for (const auto& child : report.root().children())
        if (componentKind(child->className()) == ComponentKind::ReportPage)
            return readPageSetup(*child);
    return {};
}

void applyPageSetup(Report& report, const PageSetup& chosen) {
    for (const auto& child : report.root().children()) {
        if (componentKind(child->className()) != ComponentKind::ReportPage)
            continue;
        // Each page's own setup is read and only the dialog's fields are overwritten, so per-page
        // settings survive before it is written back.
        PageSetup setup = readPageSetup(*child);
        setup.paperWidth = chosen.paperWidth;
        setup.paperHeight = chosen.paperHeight;
        setup.paperSize = chosen.paperSize;
        setup.orientation = chosen.orientation;
        setup.leftMargin = chosen.leftMargin;
        setup.topMargin = chosen.topMargin;
        setup.rightMargin = chosen.rightMargin;
        setup.bottomMargin = chosen.bottomMargin;
        writePageSetup(*child, setup);
    }
}

} // namespace velkaro::report::preview
