#pragma once

#include "report/model/Layout.h"

#include <QDialog>

#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QRadioButton;

namespace velkaro::report {
class Report;
}

namespace velkaro::report::preview {

// A paper the dialog lists: its Windows paper code and its portrait size in millimetres.
struct PaperChoice {
    const char* caption;
    int64_t code;
    double width, height;
};
// Carta, Oficio, A3, A4, A5, B5 and, last, "Personalizado" (code 256, any size).
[[nodiscard]] const std::vector<PaperChoice>& paperChoices();

// "Configurar página": paper from the list or a custom width and height in millimetres,
// orientation (which turns the paper), and the four margins. Everything else of the page setup
// passes through unchanged.
class PageSetupDialog final : public QDialog {
    Q_OBJECT
public:
    explicit PageSetupDialog(const PageSetup& setup, QWidget* parent = nullptr);

    [[nodiscard]] PageSetup pageSetup() const;

private:
    void paperChosen(int index);
    void orientationChosen(bool landscape);
    void sizeEdited();

    PageSetup original_;
    QComboBox* paper_;
    QDoubleSpinBox *width_, *height_;
    QRadioButton *portrait_, *landscape_;
    QDoubleSpinBox *left_, *top_, *right_, *bottom_;
    bool updating_ = false;
};

// The page setup the dialog starts from: the first report page's (defaults when there is none).
[[nodiscard]] PageSetup firstReportPageSetup(const Report& report);

// Paper, orientation and margins of `chosen` on every report page of the template; the pages'
// other settings (columns, endless pages...) stay theirs.
void applyPageSetup(Report& report, const PageSetup& chosen);

} // namespace velkaro::report::preview
