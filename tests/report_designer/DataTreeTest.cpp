/*
 * Tests the designer's data tree, which lists datasets with their fields, variables by category,
 * system variables and functions as top-level rows, and lets a field or variable row be dragged
 * onto a page view to add a bound text object to the band under the drop point. The helpers
 * childTexts and topLevel read the tree. dragOnto replays a drag without the mouse: it takes the
 * tree's mime data for one row and sends enter, move and drop events straight to the page. Each
 * test builds its own InspectorRun, so edits and undo steps never carry over from one test to the
 * next.
 */
#include "report/designer/DataTree.h"
#include "InspectorSamples.h"
#include "report/designer/PageView.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

using namespace velkaro::report;
using namespace velkaro::report::designer;
using namespace velkaro::report::designer::samples;

namespace {

// Collects the first-column text of the direct children only, in order, so the nested checks below
// call it again on a child row.
QStringList childTexts(const QTreeWidgetItem& item) {
    QStringList texts;
    for (int i = 0; i < item.childCount(); ++i)
        texts << item.child(i)->text(0);
    return texts;
}

QTreeWidgetItem* topLevel(DataTree& tree, const char* text) {
    // Without Qt::MatchRecursive, findItems matches only top-level rows, so a field or variable
    // with the same text is never returned; the first match wins, and the result is null when
    // there is none.
    const QList<QTreeWidgetItem*> found = tree.findItems(QString::fromUtf8(text), Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.front();
}

// Drags what the tree gives for `item` onto the page at `point`: enter, move, drop.
bool dragOnto(DataTree& tree, QTreeWidgetItem& item, PageView& page, QPoint point) {
    // The mime data is held in a unique_ptr so it is freed when the helper returns; a null result
    // means the row carries nothing to drag, and the helper reports failure.
    std::unique_ptr<QMimeData> data(tree.mimeData({&item}));
    if (!data)
        return false;
    // sendEvent delivers each event synchronously, so the page has handled it before the next line
    // reads isAccepted.
    QDragEnterEvent enter(point, Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(&page, &enter);
    // A page that refuses the enter event gets no move or drop, matching what a real drag would
    // do.
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(point, Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(&page, &move);
    QDropEvent drop(QPointF(point), Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(&page, &drop);
    // The tests treat an accepted drop as an object having been added.
    return drop.isAccepted();
}

} // namespace

TEST(DataTree, ListsDatasetsWithFieldsVariablesByCategoryAndTheSystemOnes) {
    InspectorRun run;
    DataTree& tree = *run.designer->dataTree();
    QTreeWidgetItem* data = topLevel(tree, "Datos");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(childTexts(*data), QStringList{"clientes"}); // used datasets only, by user name
    EXPECT_EQ(childTexts(*data->child(0)), (QStringList{"nombre", "ciudad"}));
    QTreeWidgetItem* variables = topLevel(tree, "Variables");
    ASSERT_NE(variables, nullptr);
    ASSERT_EQ(childTexts(*variables), (QStringList{"Recibidas", "Internas"}));
    EXPECT_EQ(childTexts(*variables->child(0)), QStringList{"empresa"});
    EXPECT_EQ(childTexts(*variables->child(1)), QStringList{"usuario"});
    QTreeWidgetItem* system = topLevel(tree, "Variables del sistema");
    ASSERT_NE(system, nullptr);
    EXPECT_TRUE(childTexts(*system).contains("Page#"));
    QTreeWidgetItem* functions = topLevel(tree, "Funciones");
    ASSERT_NE(functions, nullptr);
    EXPECT_GT(functions->childCount(), 10);
}

TEST(DataTree, AFieldDroppedOnABandBecomesABoundTextAtThePoint) {
    InspectorRun run;
    const std::string before = run.report.save();
    PageView& page = *run.designer->pageView(0);
    ASSERT_EQ(page.page().name(), "Page1");
    QTreeWidgetItem* field = run.designer->dataTree()->fieldItem("clientes", "ciudad");
    ASSERT_NE(field, nullptr);
    const QRect band = page.widgetRectOf(run.object("MasterData1"));
    // The point is 200 pixels right of and 6 pixels below the band's top-left corner in widget
    // pixels, which is well inside the band.
    ASSERT_TRUE(dragOnto(*run.designer->dataTree(), *field, page, band.topLeft() + QPoint(200, 6)));

    ASSERT_EQ(run.document().selection().size(), 1u);
    Component& added = *run.document().selection().front();
    EXPECT_EQ(added.parent(), &run.object("MasterData1"));
    EXPECT_EQ(added.className(), "TfrxMemoView");
    EXPECT_EQ(added.name(), "Memo4");
    EXPECT_EQ(added.attribute("DataSet"), "qry0");
    EXPECT_EQ(added.attribute("DataSetName"), "clientes");
    EXPECT_EQ(added.attribute("DataField"), "ciudad");
    EXPECT_EQ(added.text(), "[clientes.\"ciudad\"]");
    // Where it was dropped, to within a pixel of the band's drawn edge.
    EXPECT_NEAR(added.left(), 200 / page.zoom(), 1.5);
    EXPECT_NEAR(added.top(), 6 / page.zoom(), 1.5);

    // The saved template loads again with the new object in its band.
    Report reloaded;
    ASSERT_TRUE(reloaded.load(run.report.save()));
    ASSERT_NE(reloaded.root().findByName("Memo4"), nullptr);
    EXPECT_EQ(reloaded.root().findByName("Memo4")->parent()->name(), "MasterData1");

    // A single undo bringing back the saved bytes shows the whole drop was recorded as one undo
    // step.
    run.document().undo();
    EXPECT_EQ(run.report.save(), before);
}

TEST(DataTree, AVariableBecomesItsExpressionAndADropOffTheBandsIsRefused) {
    InspectorRun run;
    const std::string before = run.report.save();
    PageView& page = *run.designer->pageView(0);
    DataTree& tree = *run.designer->dataTree();
    QTreeWidgetItem* variable = tree.variableItem("empresa");
    ASSERT_NE(variable, nullptr);
    // Between the title band (ends at 78.9) and the data band (starts at 120): no band.
    const QRect title = page.widgetRectOf(run.object("ReportTitle1"));
    // 15 pixels below the title's bottom edge lands in the gap, so the page must refuse the drop
    // and the saved bytes must stay the same.
    EXPECT_FALSE(dragOnto(tree, *variable, page, title.bottomLeft() + QPoint(20, 15)));
    EXPECT_EQ(run.report.save(), before);
    // A dataset's own row carries nothing to drop.
    EXPECT_EQ(tree.mimeData({tree.fieldItem("clientes", "nombre")->parent()}), nullptr);

    // 30 pixels below the title's top lies inside the title band, so this drop is accepted there.
    ASSERT_TRUE(dragOnto(tree, *variable, page, title.topLeft() + QPoint(50, 30)));
    Component& added = *run.document().selection().front();
    EXPECT_EQ(added.parent(), &run.object("ReportTitle1"));
    EXPECT_EQ(added.text(), "[empresa]");
    // Unlike a field drop, a variable drop gives only the bracketed expression and binds no
    // dataset.
    EXPECT_FALSE(added.hasAttribute("DataSet"));
}

TEST(DataTree, FollowsVariableEditsAndTheirUndo) {
    InspectorRun run;
    DataTree& tree = *run.designer->dataTree();
    // The undo step is recorded before the variables are changed directly, and changed() is called
    // afterwards; the tree must show the new variable and then drop it again after undo.
    run.document().recordUndoStep();
    run.report.variables().addToCategory("Internas", "moneda", Variant("'EUR'"));
    run.document().changed();
    EXPECT_NE(tree.variableItem("moneda"), nullptr);
    run.document().undo();
    EXPECT_EQ(tree.variableItem("moneda"), nullptr);
}
