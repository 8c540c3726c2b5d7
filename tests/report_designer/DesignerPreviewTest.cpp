/*
 * Tests the "Vista previa" command. Whatever the preparation hook changes in the template while
 * the preview is prepared and shown is undone afterwards, leaving no undo step and no modified
 * flag, with the selection, page view and inspector pointing into the restored tree. Without
 * hooks, the template's own script prepares the report and a modal preview window opens; a timer
 * closes it. A script that does not compile produces one error message, and no preview is shown.
 */
#include "InspectorSamples.h"
#include "report/designer/ObjectInspector.h"
#include "report/designer/PageView.h"

#include <QAction>
#include <QApplication>
#include <QTimer>

using namespace velkaro::report;
using namespace velkaro::report::designer;
using namespace velkaro::report::designer::samples;

namespace {

// A failed ASSERT in a void helper leaves only this helper, so the calling test goes on and fails
// later on its own checks.
void preview(InspectorRun& run) {
    QAction* command = run.designer->command("Vista previa");
    ASSERT_NE(command, nullptr);
    command->trigger();
}

} // namespace

TEST(DesignerPreview, ChangesMadeWhilePreparingAreGoneAfterwards) {
    // The program's preparation may change the template (a picture hook fills pictures).
    size_t pagesShown = 0;
    std::string textWhileShown;
    DesignerHooks hooks;
    // The hook changes Memo1's text and adds a variable, then returns two empty pages, giving the
    // test something to undo and a page count to check.
    hooks.prepareReport = [](Report& report, QWidget*) {
        report.root().findByName("Memo1")->setText("descargada");
        report.variables().set("nueva", Variant("1"));
        PreparationResult result;
        result.report.pages.resize(2);
        return result;
    };
    // Records the page count and Memo1's text while the preview is shown, proving the hook's
    // change was visible at that time.
    hooks.showPreview = [&](PreparedReport& pages, Report& report, QWidget*) {
        pagesShown = pages.pages.size();
        textWhileShown = std::string(report.root().findByName("Memo1")->text());
    };
    InspectorRun run(hooks);
    run.document().select(&run.object("Memo1"));
    const std::string before = run.report.save();
    preview(run);
    InspectorRun::settle();
    EXPECT_EQ(pagesShown, 2u);
    EXPECT_EQ(textWhileShown, "descargada");
    EXPECT_EQ(run.report.save(), before);
    // Not an edit: no undo step, not modified; the selection and the page view hold the restored tree.
    EXPECT_FALSE(run.document().canUndo());
    EXPECT_FALSE(run.document().modified());
    ASSERT_EQ(run.document().selection().size(), 1u);
    EXPECT_EQ(run.document().selection().front(), run.report.root().findByName("Memo1"));
    EXPECT_EQ(&run.designer->pageView(0)->page(), run.report.root().findByName("Page1"));
    EXPECT_EQ(run.designer->inspector()->shownComponent(), run.report.root().findByName("Memo1"));
}

TEST(DesignerPreview, TheTemplateScriptPreparesAndThePreviewWindowOpensAndCloses) {
    InspectorRun run;
    const std::string before = run.report.save();
    bool previewSeen = false;
    // The preview window is modal: close it once it is up.
    QTimer closer;
    // Every 50 ms, any active modal widget other than the designer is taken to be the preview
    // window and is closed, so that the trigger can return.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget();
            modal != nullptr && modal != run.designer.get()) {
            previewSeen = true;
            modal->close();
        }
    });
    closer.start(50);
    preview(run);
    closer.stop();
    EXPECT_TRUE(previewSeen);
    EXPECT_EQ(run.report.save(), before);
}

TEST(DesignerPreview, AScriptThatDoesNotCompileIsReportedAndNothingIsShown) {
    CollectingMessageSink messages;
    bool shown = false;
    DesignerHooks hooks;
    hooks.showPreview = [&](PreparedReport&, Report&, QWidget*) { shown = true; };
    InspectorRun run(hooks,
                     replacedOnce(kInspectorTemplate, "begin&#13;&#10;&#13;&#10;end.", "begin x := ; end."));
    // The sink is set after loading, so it collects only what preparing the preview reports.
    run.report.setMessageSink(&messages);
    const std::string before = run.report.save();
    preview(run);
    EXPECT_FALSE(shown);
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].caption, "Error");
    EXPECT_EQ(run.report.save(), before);
}
