/*
 * Exercises the designer's toolbar dialogs without showing them. runCommand replaces the
 * designer's runDialog with a lambda that casts the dialog to the expected type, lets the test
 * fill it, and returns Accepted or Rejected as the fill says. The command is found by its caption
 * and triggered, and exactly one dialog must open. Each test then checks the model, and that one
 * undo brings report.save() back to the text taken before.
 */
#include "report/designer/ReportEditors.h"
#include "InspectorSamples.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidget>

using namespace velkaro::report;
using namespace velkaro::report::designer;
using namespace velkaro::report::designer::samples;

namespace {

// Runs a toolbar command whose dialog `fill` completes; accepted unless fill says otherwise.
template <typename Dialog>
void runCommand(InspectorRun& run, const char* caption, std::function<bool(Dialog&)> fill) {
    int opened = 0;
    run.designer->runDialog = [&](QDialog& dialog) {
        ++opened;
        // dynamic_cast on a reference throws std::bad_cast if the command opened a different
        // dialog type.
        return fill(dynamic_cast<Dialog&>(dialog)) ? int(QDialog::Accepted) : int(QDialog::Rejected);
    };
    QAction* command = run.designer->command(QString::fromUtf8(caption));
    // A missing caption stops the test here, with the caption in the message.
    ASSERT_NE(command, nullptr) << caption;
    command->trigger();
    EXPECT_EQ(opened, 1) << caption;
}

// Lists every variable name in stored order, category entries included.
std::vector<std::string> variableNames(const Report& report) {
    std::vector<std::string> names;
    for (const Variable& variable : report.variables())
        names.push_back(variable.name);
    return names;
}

} // namespace

TEST(ReportEditors, ReportOptionsWriteTheirAttributesAsOneUndoStep) {
    InspectorRun run;
    const std::string before = run.report.save();
    runCommand<ReportOptionsDialog>(run, "Opciones del reporte", [](ReportOptionsDialog& dialog) {
        // The dialog opens filled from the model.
        EXPECT_EQ(dialog.name->text(), "Factura");
        dialog.name->setText("Factura de venta");
        dialog.doublePass->setChecked(true);
        return true;
    });
    EXPECT_EQ(run.report.information().name, "Factura de venta");
    EXPECT_TRUE(run.report.engineOptions().doublePass);
    // The same flag is also written to the root component as the attribute value "True".
    EXPECT_EQ(run.report.root().attribute("EngineOptions.DoublePass"), "True");
    EXPECT_TRUE(run.document().modified());
    // One undo restores the text, so both changes formed a single step.
    run.document().undo();
    EXPECT_EQ(run.report.save(), before);

    // Accepted without a change, or cancelled with one: nothing to undo.
    runCommand<ReportOptionsDialog>(run, "Opciones del reporte", [](ReportOptionsDialog&) { return true; });
    runCommand<ReportOptionsDialog>(run, "Opciones del reporte", [](ReportOptionsDialog& dialog) {
        dialog.author->setText("Ana");
        return false;
    });
    // Neither run left an undo step, and the text is unchanged.
    EXPECT_FALSE(run.document().canUndo());
    EXPECT_EQ(run.report.save(), before);
}

TEST(ReportEditors, VariablesAreAddedRenamedAndDeletedInTheirCategories) {
    InspectorRun run;
    const std::string before = run.report.save();
    runCommand<VariablesDialog>(run, "Variables", [](VariablesDialog& dialog) {
        // Selecting the category first makes the next added variable go under "Internas".
        dialog.tree->setCurrentItem(dialog.itemOf("Internas"));
        dialog.addVariable("moneda", "'EUR'");
        dialog.itemOf("empresa")->setText(0, "compania");
        // Adding a category and then a variable puts "neto" under "Totales", as the expected list
        // shows.
        dialog.addCategory("Totales");
        dialog.addVariable("neto", "0");
        dialog.tree->setCurrentItem(dialog.itemOf("usuario"));
        dialog.removeCurrent();
        return true;
    });
    // Category entries come back as names with a leading space, each followed by its own
    // variables; "usuario" is gone.
    EXPECT_EQ(variableNames(run.report), (std::vector<std::string>{" Recibidas", "compania", " Internas",
                                                                   "moneda", " Totales", "neto"}));
    const Variant* value = run.report.variables().find("moneda");
    ASSERT_NE(value, nullptr);
    // Values are kept as their text, quotes included, just as 'EUR' was entered.
    EXPECT_EQ(variableValueText(*value), "'EUR'");
    // Renaming kept the old value 'ACME'.
    EXPECT_EQ(variableValueText(*run.report.variables().find("compania")), "'ACME'");
    run.document().undo();
    EXPECT_EQ(run.report.save(), before);

    runCommand<VariablesDialog>(run, "Variables", [](VariablesDialog&) { return true; });
    EXPECT_FALSE(run.document().canUndo()); // the list read back unchanged
}

TEST(ReportEditors, PageSettingsChangeOnlyWhatWasSet) {
    InspectorRun run;
    const std::string before = run.report.save();
    runCommand<PageSettingsDialog>(run, "Configurar página", [](PageSettingsDialog& dialog) {
        EXPECT_EQ(dialog.paper->currentText(), "A4");
        dialog.orientation->setCurrentIndex(1);
        // In Qt, setCurrentIndex does not emit activated, so the signal is sent by hand for the
        // dialog to react.
        emit dialog.orientation->activated(1); // as a choice in the list does
        dialog.leftMargin->setValue(15);
        return true;
    });
    // Landscape swaps the paper size: 210 x 297 becomes 297 x 210.
    std::string expected = replacedOnce(before, "PaperWidth=\"210\" PaperHeight=\"297\"",
                                        "PaperWidth=\"297\" PaperHeight=\"210\"");
    expected = replacedOnce(expected, "LeftMargin=\"10\"", "LeftMargin=\"15\"");
    // Orientation is added right after BottomMargin, and nothing else in the text changes.
    expected =
        replacedOnce(expected, "BottomMargin=\"10\"", "BottomMargin=\"10\" Orientation=\"poLandscape\"");
    EXPECT_EQ(run.report.save(), expected);
    run.document().undo();
    EXPECT_EQ(run.report.save(), before);
}

TEST(ReportEditors, TheDatasetsListTakesWhatIsChecked) {
    InspectorRun run;
    const std::string before = run.report.save();
    runCommand<DatasetsDialog>(run, "Datos del reporte", [](DatasetsDialog& dialog) {
        EXPECT_EQ(dialog.list->count(), 2);
        dialog.setChecked("clientes", false);
        dialog.setChecked("productos", true);
        return true;
    });
    // Only the checked dataset remains in use.
    ASSERT_EQ(run.report.usedDatasets().size(), 1u);
    EXPECT_EQ(run.report.usedDatasets()[0].userName(), "productos");
    // The saved text lists it as an item naming DataSet qry1 and DataSetName productos.
    EXPECT_NE(run.report.save().find("<item DataSet=\"qry1\" DataSetName=\"productos\"/>"),
              std::string::npos);
    run.document().undo();
    EXPECT_EQ(run.report.save(), before);
}
