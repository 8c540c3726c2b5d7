#pragma once

#include "report/designer/DesignerDocument.h"
#include "report/model/Layout.h"
#include "report/model/ReportOptions.h"
#include "report/model/VariableList.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace velkaro::report::designer {

// Runs a dialog: QDialog::exec in the window, a function that fills and accepts it in tests.
using DialogRunner = std::function<int(QDialog& dialog)>;

// The report's options: name, description, author (ReportOptions) and the engine options a
// template keeps (two passes, nulls as empty values, division by zero).
class ReportOptionsDialog final : public QDialog {
    Q_OBJECT

public:
    explicit ReportOptionsDialog(const Report& report, QWidget* parent = nullptr);
    [[nodiscard]] ReportInformation information() const;
    [[nodiscard]] EngineOptions engineOptions() const;

    QLineEdit* name = nullptr;
    QPlainTextEdit* description = nullptr;
    QLineEdit* author = nullptr;
    QCheckBox* doublePass = nullptr;
    QCheckBox* convertNulls = nullptr;
    QCheckBox* ignoreDivisionByZero = nullptr;

private:
    ReportInformation information_;
    EngineOptions engine_;
};

// The report's variables in their categories: add a category or a variable (to the selected
// category), rename and change values in place, delete. What a template stored besides name and
// value stays with its variable.
class VariablesDialog final : public QDialog {
    Q_OBJECT

public:
    explicit VariablesDialog(const VariableList& variables, QWidget* parent = nullptr);
    [[nodiscard]] VariableList variables() const;

    void addCategory(const QString& name);
    // Into the category of the current item (or at the top level when none).
    void addVariable(const QString& name, const QString& value);
    void removeCurrent();
    [[nodiscard]] QTreeWidgetItem* itemOf(const QString& name) const;

    QTreeWidget* tree = nullptr;

private:
    VariableList original_;
};

// Paper (size, orientation), margins and columns of a report page, in millimetres.
class PageSettingsDialog final : public QDialog {
    Q_OBJECT

public:
    explicit PageSettingsDialog(const PageSetup& setup, QWidget* parent = nullptr);
    [[nodiscard]] PageSetup setup() const;

    QComboBox* paper = nullptr;
    QDoubleSpinBox* paperWidth = nullptr;
    QDoubleSpinBox* paperHeight = nullptr;
    QComboBox* orientation = nullptr;
    QDoubleSpinBox* leftMargin = nullptr;
    QDoubleSpinBox* rightMargin = nullptr;
    QDoubleSpinBox* topMargin = nullptr;
    QDoubleSpinBox* bottomMargin = nullptr;
    QSpinBox* columns = nullptr;
    QDoubleSpinBox* columnWidth = nullptr;

private:
    void paperChosen(int index);
    void orientationChosen(int index);
    PageSetup original_;
};

// Which of the available datasets are in the report's list (checked), by user name.
class DatasetsDialog final : public QDialog {
    Q_OBJECT

public:
    explicit DatasetsDialog(const Report& report, QWidget* parent = nullptr);
    // The report's list as checked: entries kept as they were, new ones at the end.
    [[nodiscard]] DatasetList datasets() const;
    void setChecked(const QString& userName, bool checked);

    QListWidget* list = nullptr;

private:
    const Report& report_;
};

// Each runs its dialog and, when accepted with a change, applies it as one undo step; true then.
bool editReportOptions(DesignerDocument& document, QWidget* parent, const DialogRunner& run);
bool editVariables(DesignerDocument& document, QWidget* parent, const DialogRunner& run);
bool editPageSettings(DesignerDocument& document, Component& page, QWidget* parent, const DialogRunner& run);
bool editDatasets(DesignerDocument& document, QWidget* parent, const DialogRunner& run);

} // namespace velkaro::report::designer
