/*
 * Builds the four modal editors of a report template (report options, variables, page setup,
 * datasets) and the four edit functions that run them through a DialogRunner. Each dialog keeps a
 * copy of what it was opened with and exposes its widgets as public members; its result starts
 * from that copy and overwrites only what the widgets show, so fields the dialog does not display
 * pass through unchanged. The edit functions compare that result with the report and, only when it
 * differs, call recordUndoStep, write the report and then call changed.
 */
#include "report/designer/ReportEditors.h"

#include "report/model/Dataset.h"
#include "report/model/Report.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <cmath>

namespace velkaro::report::designer {

namespace {

// Both buttons are children of the dialog; Ok accepts and Cancel rejects, which is the code the
// DialogRunner returns to the edit functions.
QDialogButtonBox* okCancel(QDialog& dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Aceptar"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return buttons;
}

// Range 0 to 10000 with two decimals, so the box shows a stored value rounded to hundredths of a
// millimetre.
QDoubleSpinBox* millimetres(QWidget* parent, double value) {
    auto* box = new QDoubleSpinBox(parent);
    box->setRange(0, 10000);
    box->setDecimals(2);
    box->setSuffix(QStringLiteral(" mm"));
    box->setValue(value);
    return box;
}

// A spin box's value, or the original when the box still shows the original rounded.
double keptValue(const QDoubleSpinBox& box, double original) {
    // Compares against the original rounded the same way the box rounds it: an original of 210.004
    // shows as 210.00, round(21000.4)/100 gives 210.0, the difference is 0, and 210.004 is
    // returned; a typed 210.01 differs and is returned as typed.
    return std::abs(box.value() - std::round(original * 100.0) / 100.0) < 1e-9 ? original : box.value();
}

struct Paper {
    int64_t code;
    const char* name;
    double width;
    double height;
};
// Sizes are portrait, in millimetres. The last entry has no size: it is the fallback index for
// codes not listed here, and paperChosen leaves the typed sizes alone for it.
constexpr Paper kPapers[] = {{9, "A4", 210, 297},         {8, "A3", 297, 420},
                             {11, "A5", 148, 210},        {1, "Carta", 215.9, 279.4},
                             {5, "Oficio", 215.9, 355.6}, {256, "Personalizado", 0, 0}};

// MarkerRole flags category rows; OriginalRole holds the row's index in the list the dialog was
// opened with, and rows added in the dialog have none.
enum VariableRole { MarkerRole = Qt::UserRole, OriginalRole };

} // namespace

ReportOptionsDialog::ReportOptionsDialog(const Report& report, QWidget* parent)
    : QDialog(parent), information_(report.information()), engine_(report.engineOptions()) {
    setWindowTitle(QStringLiteral("Opciones del reporte"));
    auto* layout = new QFormLayout(this);
    name = new QLineEdit(QString::fromStdString(information_.name), this);
    layout->addRow(QStringLiteral("Nombre:"), name);
    // Carriage returns are dropped for the editor; information() turns each newline back into CR
    // LF, so an untouched description compares equal.
    description =
        new QPlainTextEdit(QString::fromStdString(information_.description).remove(QLatin1Char('\r')), this);
    layout->addRow(QStringLiteral("Descripción:"), description);
    author = new QLineEdit(QString::fromStdString(information_.author), this);
    layout->addRow(QStringLiteral("Autor:"), author);
    doublePass = new QCheckBox(QStringLiteral("Doble pasada"), this);
    doublePass->setChecked(engine_.doublePass);
    convertNulls = new QCheckBox(QStringLiteral("Convertir valores nulos"), this);
    convertNulls->setChecked(engine_.convertNulls);
    ignoreDivisionByZero = new QCheckBox(QStringLiteral("Ignorar la división por cero"), this);
    ignoreDivisionByZero->setChecked(engine_.ignoreDivisionByZero);
    // The three check boxes each take a full row of their own, without a label.
    for (QCheckBox* box : {doublePass, convertNulls, ignoreDivisionByZero})
        layout->addRow(box);
    layout->addRow(okCancel(*this));
}

// Name, author and description come from the widgets; every other field is the copy taken at
// construction.
ReportInformation ReportOptionsDialog::information() const {
    ReportInformation result = information_;
    result.name = name->text().toStdString();
    result.author = author->text().toStdString();
    result.description =
        description->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")).toStdString();
    return result;
}

EngineOptions ReportOptionsDialog::engineOptions() const {
    EngineOptions result = engine_;
    result.doublePass = doublePass->isChecked();
    result.convertNulls = convertNulls->isChecked();
    result.ignoreDivisionByZero = ignoreDivisionByZero->isChecked();
    return result;
}

VariablesDialog::VariablesDialog(const VariableList& variables, QWidget* parent)
    : QDialog(parent), original_(variables) {
    setWindowTitle(QStringLiteral("Variables"));
    resize(520, 420);
    auto* layout = new QVBoxLayout(this);
    tree = new QTreeWidget(this);
    tree->setHeaderLabels({QStringLiteral("Nombre"), QStringLiteral("Valor")});
    layout->addWidget(tree);
    QTreeWidgetItem* category = nullptr;
    // Every category marker becomes a top-level row, and the variables after it nest under it
    // until the next marker. Variables that come before any marker stay at the top level.
    for (size_t i = 0; i < variables.size(); ++i) {
        const Variable& variable = variables[i];
        QTreeWidgetItem* item = nullptr;
        if (VariableList::isCategoryMarker(variable)) {
            // The marker's first character is dropped for display; variables() writes a leading
            // space back.
            item = new QTreeWidgetItem(tree, {QString::fromStdString(variable.name).mid(1)});
            item->setData(0, MarkerRole, true);
            category = item;
        } else {
            const QStringList texts{QString::fromStdString(variable.name),
                                    QString::fromStdString(variableValueText(variable.value))};
            item =
                category != nullptr ? new QTreeWidgetItem(category, texts) : new QTreeWidgetItem(tree, texts);
        }
        // Every row, marker or variable, remembers its source index, so variables() can recover
        // what the template stored beside the name and value.
        item->setData(0, OriginalRole, qulonglong(i));
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    tree->expandAll();
    auto* buttons = new QHBoxLayout;
    auto* newCategory = new QPushButton(QStringLiteral("Nueva categoría"), this);
    auto* newVariable = new QPushButton(QStringLiteral("Nueva variable"), this);
    auto* remove = new QPushButton(QStringLiteral("Eliminar"), this);
    connect(newCategory, &QPushButton::clicked, this, [this] { addCategory(QStringLiteral("Categoría")); });
    connect(newVariable, &QPushButton::clicked, this,
            [this] { addVariable(QStringLiteral("Variable"), {}); });
    connect(remove, &QPushButton::clicked, this, &VariablesDialog::removeCurrent);
    for (QPushButton* button : {newCategory, newVariable, remove})
        buttons->addWidget(button);
    layout->addLayout(buttons);
    layout->addWidget(okCancel(*this));
}

void VariablesDialog::addCategory(const QString& name) {
    auto* item = new QTreeWidgetItem(tree, {name});
    item->setData(0, MarkerRole, true);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    tree->setCurrentItem(item);
}

void VariablesDialog::addVariable(const QString& name, const QString& value) {
    QTreeWidgetItem* current = tree->currentItem();
    // A selected variable hands the new one to its parent: the category, or the top level when it
    // has none.
    if (current != nullptr && !current->data(0, MarkerRole).toBool())
        current = current->parent();
    auto* item = current != nullptr ? new QTreeWidgetItem(current, {name, value})
                                    : new QTreeWidgetItem(tree, {name, value});
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    if (current != nullptr)
        current->setExpanded(true);
    tree->setCurrentItem(item);
}

void VariablesDialog::removeCurrent() {
    // Deleting a tree item deletes its children too, and with no current item this deletes a null
    // pointer, which does nothing.
    delete tree->currentItem(); // a category goes with its variables
}

QTreeWidgetItem* VariablesDialog::itemOf(const QString& name) const {
    // Walks the tree depth-first in display order and returns the first row whose first column
    // matches. Categories are matched by their shown text, without the marker character.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->text(0) == name)
            return *it;
    return nullptr;
}

VariableList VariablesDialog::variables() const {
    VariableList result;
    const auto take = [&](const QTreeWidgetItem& item) {
        Variable variable;
        const QVariant original = item.data(0, OriginalRole);
        if (original.isValid())
            variable = original_[size_t(original.toULongLong())];
        if (item.data(0, MarkerRole).toBool()) {
            // Leading and trailing blanks are trimmed, then the marker space is put back in front;
            // a marker never carries a value.
            variable.name = " " + item.text(0).trimmed().toStdString();
            variable.value = Variant();
        } else {
            variable.name = item.text(0).toStdString();
            const std::string value = item.text(1).toStdString();
            // An unchanged text keeps the original Variant with its type. A new row, or a changed
            // text, becomes a string Variant: the original shown as "12" and edited to "13" is
            // stored as the string "13".
            if (!original.isValid() || variableValueText(variable.value) != value)
                variable.value = Variant(value);
        }
        result.append(std::move(variable));
    };
    // Variables outside categories first: a category's variables run up to the next marker.
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (!tree->topLevelItem(i)->data(0, MarkerRole).toBool())
            take(*tree->topLevelItem(i));
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem& category = *tree->topLevelItem(i);
        if (!category.data(0, MarkerRole).toBool())
            continue;
        take(category);
        for (int j = 0; j < category.childCount(); ++j)
            take(*category.child(j));
    }
    return result;
}

PageSettingsDialog::PageSettingsDialog(const PageSetup& setup, QWidget* parent)
    : QDialog(parent), original_(setup) {
    setWindowTitle(QStringLiteral("Configurar página"));
    auto* layout = new QFormLayout(this);
    paper = new QComboBox(this);
    for (const Paper& known : kPapers)
        paper->addItem(QString::fromUtf8(known.name), qlonglong(known.code));
    const int paperIndex = paper->findData(qlonglong(setup.paperSize));
    // A code that is not in the table selects the last, sizeless entry.
    paper->setCurrentIndex(paperIndex >= 0 ? paperIndex : paper->count() - 1);
    layout->addRow(QStringLiteral("Papel:"), paper);
    paperWidth = millimetres(this, setup.paperWidth);
    paperHeight = millimetres(this, setup.paperHeight);
    layout->addRow(QStringLiteral("Ancho:"), paperWidth);
    layout->addRow(QStringLiteral("Alto:"), paperHeight);
    orientation = new QComboBox(this);
    orientation->addItems({QStringLiteral("Vertical"), QStringLiteral("Horizontal")});
    orientation->setCurrentIndex(setup.orientation == Orientation::Landscape ? 1 : 0);
    layout->addRow(QStringLiteral("Orientación:"), orientation);
    leftMargin = millimetres(this, setup.leftMargin);
    rightMargin = millimetres(this, setup.rightMargin);
    topMargin = millimetres(this, setup.topMargin);
    bottomMargin = millimetres(this, setup.bottomMargin);
    layout->addRow(QStringLiteral("Margen izquierdo:"), leftMargin);
    layout->addRow(QStringLiteral("Margen derecho:"), rightMargin);
    layout->addRow(QStringLiteral("Margen superior:"), topMargin);
    layout->addRow(QStringLiteral("Margen inferior:"), bottomMargin);
    columns = new QSpinBox(this);
    columns->setRange(0, 100);
    columns->setValue(int(setup.columns));
    layout->addRow(QStringLiteral("Columnas:"), columns);
    columnWidth = millimetres(this, setup.columnWidth);
    layout->addRow(QStringLiteral("Ancho de columna:"), columnWidth);
    layout->addRow(okCancel(*this));
    // activated fires only on a user's choice, not on the setCurrentIndex calls above, so opening
    // the dialog never overwrites the stored sizes.
    connect(paper, &QComboBox::activated, this, &PageSettingsDialog::paperChosen);
    connect(orientation, &QComboBox::activated, this, &PageSettingsDialog::orientationChosen);
}

void PageSettingsDialog::paperChosen(int index) {
    // The combo items were added in table order, so the row index is a valid index into kPapers.
    const Paper& chosen = kPapers[size_t(index)];
    if (chosen.width <= 0)
        return; // a paper of its own keeps the sizes typed
    const bool landscape = orientation->currentIndex() == 1;
    // In landscape the table's height becomes the width: A4 fills 297 by 210.
    paperWidth->setValue(landscape ? chosen.height : chosen.width);
    paperHeight->setValue(landscape ? chosen.width : chosen.height);
}

void PageSettingsDialog::orientationChosen(int index) {
    const bool landscape = index == 1;
    // Swaps only when the shape disagrees with the choice. For 210 by 297 and Horizontal, 210 >
    // 297 is false and differs from true, so the result is 297 by 210; choosing Vertical then
    // leaves it alone.
    if ((paperWidth->value() > paperHeight->value()) != landscape) {
        const double width = paperWidth->value();
        paperWidth->setValue(paperHeight->value());
        paperHeight->setValue(width);
    }
}

PageSetup PageSettingsDialog::setup() const {
    PageSetup result = original_;
    result.paperSize = paper->currentData().toLongLong();
    // An unlisted original code that is still on the fallback entry is written back unchanged,
    // rather than replaced by the fallback entry's code.
    if (paper->findData(qlonglong(original_.paperSize)) < 0 && paper->currentIndex() == paper->count() - 1)
        result.paperSize = original_.paperSize; // an unlisted code stays
    result.orientation = orientation->currentIndex() == 1 ? Orientation::Landscape : Orientation::Portrait;
    result.paperWidth = keptValue(*paperWidth, original_.paperWidth);
    result.paperHeight = keptValue(*paperHeight, original_.paperHeight);
    result.leftMargin = keptValue(*leftMargin, original_.leftMargin);
    result.rightMargin = keptValue(*rightMargin, original_.rightMargin);
    result.topMargin = keptValue(*topMargin, original_.topMargin);
    result.bottomMargin = keptValue(*bottomMargin, original_.bottomMargin);
    // Columns go back as shown, with no rounding check, because the spin box holds whole numbers.
    result.columns = columns->value();
    result.columnWidth = keptValue(*columnWidth, original_.columnWidth);
    return result;
}

DatasetsDialog::DatasetsDialog(const Report& report, QWidget* parent) : QDialog(parent), report_(report) {
    setWindowTitle(QStringLiteral("Datos del reporte"));
    auto* layout = new QVBoxLayout(this);
    list = new QListWidget(this);
    layout->addWidget(list);
    // The first name added wins. Datasets already in the report are listed first and checked, so
    // an available dataset of the same name adds no second row.
    const auto add = [this](const QString& name, bool checked) {
        if (!list->findItems(name, Qt::MatchExactly).isEmpty())
            return;
        auto* item = new QListWidgetItem(name, list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    };
    for (const DatasetEntry& entry : report.usedDatasets())
        add(QString::fromStdString(std::string(entry.userName())), true);
    for (const Dataset* dataset : report.availableDatasets())
        add(QString::fromStdString(dataset->userName()), false);
    layout->addWidget(okCancel(*this));
}

void DatasetsDialog::setChecked(const QString& userName, bool checked) {
    // Applies to every row with exactly that name; the add rule above keeps that to one row at
    // most.
    for (QListWidgetItem* item : list->findItems(userName, Qt::MatchExactly))
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

DatasetList DatasetsDialog::datasets() const {
    // A name with no row in the list counts as unchecked.
    const auto checked = [this](std::string_view name) {
        const QList<QListWidgetItem*> items =
            list->findItems(QString::fromStdString(std::string(name)), Qt::MatchExactly);
        return !items.isEmpty() && items.front()->checkState() == Qt::Checked;
    };
    DatasetList result;
    // Checked entries already in the report are kept as they were stored and in their order; newly
    // checked available datasets are appended after them, skipping any name already taken.
    for (const DatasetEntry& entry : report_.usedDatasets())
        if (checked(entry.userName()))
            result.add(entry);
    for (Dataset* dataset : report_.availableDatasets())
        if (checked(dataset->userName()) && result.findEntry(dataset->userName()) == nullptr)
            result.add(*dataset);
    return result;
}

bool editReportOptions(DesignerDocument& document, QWidget* parent, const DialogRunner& run) {
    Report& report = document.report();
    ReportOptionsDialog dialog(report, parent);
    // Any result other than Accepted leaves the report untouched and returns false.
    if (run(dialog) != QDialog::Accepted)
        return false;
    // Accepting without a change records no undo step and does not mark the document modified.
    if (dialog.information() == report.information() && dialog.engineOptions() == report.engineOptions())
        return false;
    // The undo step is recorded before the report is written, and changed() is called only after
    // both options are set.
    document.recordUndoStep();
    report.setInformation(dialog.information());
    report.setEngineOptions(dialog.engineOptions());
    document.changed();
    return true;
}

bool editVariables(DesignerDocument& document, QWidget* parent, const DialogRunner& run) {
    Report& report = document.report();
    VariablesDialog dialog(report.variables(), parent);
    if (run(dialog) != QDialog::Accepted)
        return false;
    VariableList edited = dialog.variables();
    // Relies on the equality of VariableList, so a new order or a changed stored field counts as
    // an edit.
    if (edited == report.variables())
        return false;
    document.recordUndoStep();
    report.variables() = std::move(edited);
    document.changed();
    return true;
}

bool editPageSettings(DesignerDocument& document, Component& page, QWidget* parent, const DialogRunner& run) {
    PageSettingsDialog dialog(readPageSetup(page), parent);
    if (run(dialog) != QDialog::Accepted)
        return false;
    const PageSetup edited = dialog.setup();
    // The setup is read from the page again and compared field by field; equal values leave the
    // page and the undo history untouched.
    if (edited == readPageSetup(page))
        return false;
    document.recordUndoStep();
    writePageSetup(page, edited);
    document.changed();
    return true;
}

bool editDatasets(DesignerDocument& document, QWidget* parent, const DialogRunner& run) {
    Report& report = document.report();
    DatasetsDialog dialog(report, parent);
    if (run(dialog) != QDialog::Accepted)
        return false;
    DatasetList edited = dialog.datasets();
    // Compared only by user names in order: a reorder or a different count is a change, while the
    // same names in the same order count as unchanged.
    bool same = edited.size() == report.usedDatasets().size();
    for (size_t i = 0; same && i < edited.size(); ++i)
        same = edited[i].userName() == report.usedDatasets()[i].userName();
    if (same)
        return false;
    document.recordUndoStep();
    report.usedDatasets() = std::move(edited);
    document.changed();
    return true;
}

} // namespace velkaro::report::designer
