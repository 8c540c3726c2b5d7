/*
 * Tests the object and event inspectors over the InspectorRun sample: how each property kind is
 * shown (lengths in centimetres with a decimal comma, fonts in points, colours by name) and how
 * list choices, typed values and group dialogs write only the attributes that change. A multiple
 * selection is edited in one undo step. Edits go through table cells and in-place editors, then
 * settle() lets the queued refresh run before the saved bytes are compared with the template with
 * one substring replaced. The event tests check that naming a handler adds an empty procedure to
 * the script only when the script does not already declare it.
 */
#include "InspectorSamples.h"
#include "report/designer/EventInspector.h"
#include "report/designer/ObjectInspector.h"
#include "report/designer/PropertyEditors.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace velkaro::report;
using namespace velkaro::report::designer;
using namespace velkaro::report::designer::samples;

namespace {

QString shown(ObjectInspector& inspector, const char* property) {
    const int row = inspector.rowOf(QString::fromUtf8(property));
    // Column 1 holds the shown value; a property with no row reads as the marker "<absent>".
    return row < 0 ? QStringLiteral("<absent>") : inspector.item(row, 1)->text();
}

// Opens the row's in-place editor and returns it as the list it should be.
QComboBox* openList(ObjectInspector& inspector, const char* property) {
    const int row = inspector.rowOf(QString::fromUtf8(property));
    EXPECT_GE(row, 0) << property;
    // The cell is made current before editing so that the editor opens on it; the first combo box
    // in the viewport is returned, or null if the editor is not a list.
    inspector.setCurrentCell(row, 1);
    inspector.editItem(inspector.item(row, 1));
    return inspector.viewport()->findChild<QComboBox*>();
}

} // namespace

TEST(ObjectInspector, ShowsEachPropertyInTheFormOfItsKind) {
    InspectorRun run;
    run.document().select(&run.object("Memo1"));
    InspectorRun::settle();
    ObjectInspector& inspector = *run.designer->inspector();
    // Worked values: 10 units × 2.54 / 96 is 0.2646 cm, shown as 0,26; 200 units give 5.29; height
    // -13 is 13 × 72 / 96 = 9.75 points, shown as 9,8.
    const std::pair<const char*, const char*> cases[] = {
        {"Left", "0,26"},        // 10 units in centimetres
        {"Width", "5,29"},       // 200 units
        {"HAlign", "haRight"},   // as stored
        {"VAlign", "vaTop"},     // not stored: the format's default
        {"WordWrap", "True"},    // default
        {"Font", "Arial, 9,8"},  // height -13 in points, rounded to a tenth
        {"Frame", "Sin bordes"}, // no sides
        {"DisplayFormat", "Texto"}, {"Fill.BackColor", "clNone"},
        {"Font.Name", "<absent>"}, // part of the Font row
        {"Unknown", "<absent>"},
    };
    for (const auto& [property, value] : cases)
        EXPECT_EQ(shown(inspector, property), QString::fromUtf8(value)) << property;
}

TEST(ObjectInspector, AListChoiceChangesOnlyThatAttributeAndUndoRestoresTheBytes) {
    InspectorRun run;
    const std::string before = run.report.save();
    run.document().select(&run.object("Memo1"));
    InspectorRun::settle();
    QComboBox* list = openList(*run.designer->inspector(), "HAlign");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->currentText(), "haRight");
    QTest::keyClick(list, Qt::Key_Down); // haRight -> haCenter
    InspectorRun::settle();
    // Only the HAlign attribute's text differs; every other byte stays as loaded.
    EXPECT_EQ(run.report.save(), replacedOnce(before, "HAlign=\"haRight\"", "HAlign=\"haCenter\""));
    EXPECT_EQ(shown(*run.designer->inspector(), "HAlign"), "haCenter");
    run.document().undo();
    EXPECT_EQ(run.report.save(), before);
}

TEST(ObjectInspector, LengthsAreTypedInCentimetresAndBadValuesChangeNothing) {
    InspectorRun run;
    const std::string before = run.report.save();
    run.document().select(&run.object("Memo2"));
    InspectorRun::settle();
    ObjectInspector& inspector = *run.designer->inspector();
    // A value that does not parse as a length sets the inspector message and leaves the report and
    // the undo stack untouched.
    inspector.item(inspector.rowOf("Left"), 1)->setText("abc");
    EXPECT_FALSE(inspector.message().isEmpty());
    EXPECT_EQ(run.report.save(), before);
    EXPECT_FALSE(run.document().canUndo());
    // The decimal comma is accepted, and a valid value clears the earlier message.
    inspector.item(inspector.rowOf("Left"), 1)->setText("1,5");
    InspectorRun::settle();
    EXPECT_TRUE(inspector.message().isEmpty());
    // 1.5 cm = 56.69 units (two decimals, as positions are written).
    const std::string memo2 = "<TfrxMemoView Name=\"Memo2\" Left=\"";
    EXPECT_EQ(run.report.save(), replacedOnce(before, memo2 + "300\"", memo2 + "56.69\""));
    // The stored 56.69 units are shown back as centimetres with two decimals.
    EXPECT_EQ(shown(inspector, "Left"), "1,50");
}

TEST(ObjectInspector, AColourIsStoredAsTheTemplatesStoreIt) {
    InspectorRun run;
    const std::string before = run.report.save();
    run.document().select(&run.object("Memo2"));
    InspectorRun::settle();
    QComboBox* list = openList(*run.designer->inspector(), "Fill.BackColor");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->currentText(), "clNone");
    // A choice from the open list.
    list->setCurrentIndex(list->findText("clWindowText"));
    // QComboBox emits activated only on user interaction, not on setCurrentIndex, so the signal is
    // emitted by hand to act as a user's choice.
    emit list->activated(list->currentIndex());
    InspectorRun::settle();
    // A system colour, written as its TColor integer; appended to the object's attributes.
    EXPECT_EQ(run.report.save(),
              replacedOnce(before, "OnBeforePrint=\"Memo2OnBeforePrint\"",
                           "OnBeforePrint=\"Memo2OnBeforePrint\" Fill.BackColor=\"-16777208\""));
    EXPECT_EQ(colourFromName("#FF8000"), 0x0080FF); // RGB shown, BGR stored
    EXPECT_EQ(colourName(0x0080FF), "#FF8000");
}

TEST(ObjectInspector, GroupDialogsWriteOnlyWhatChanged) {
    // from is a substring of the saved template, and to is what it must become after the dialog is
    // accepted.
    struct Case {
        const char* object;
        const char* row;
        std::function<void(QDialog&)> fill;
        std::string from;
        std::string to;
    };
    const Case cases[] = {
        {"Memo1", "Font",
         [](QDialog& dialog) {
             auto& font = dynamic_cast<FontEditor&>(dialog);
             font.bold->setChecked(true);
             // Size 12 points becomes height -16 (12 × 96 / 72), and bold turns Style 0 into 1,
             // while the font name is left as written.
             font.size->setValue(12);
         },
         "Font.Height=\"-13\" Font.Name=\"Arial\" Font.Style=\"0\"",
         "Font.Height=\"-16\" Font.Name=\"Arial\" Font.Style=\"1\""},
        {"Memo2", "Frame",
         [](QDialog& dialog) {
             auto& frame = dynamic_cast<FrameEditor&>(dialog);
             frame.left->setChecked(true);
             frame.bottom->setChecked(true);
         },
         "OnBeforePrint=\"Memo2OnBeforePrint\"", "OnBeforePrint=\"Memo2OnBeforePrint\" Frame.Typ=\"9\""},
        {"Memo2", "DisplayFormat",
         [](QDialog& dialog) {
             auto& format = dynamic_cast<DisplayFormatEditor&>(dialog);
             format.kind->setCurrentIndex(1);
             format.format->setText("%2.2n");
         },
         "OnBeforePrint=\"Memo2OnBeforePrint\"",
         "OnBeforePrint=\"Memo2OnBeforePrint\" DisplayFormat.Kind=\"fkNumeric\" "
         "DisplayFormat.FormatStr=\"%2.2n\""},
    };
    for (const Case& test : cases) {
        InspectorRun run;
        const std::string before = run.report.save();
        run.document().select(&run.object(test.object));
        InspectorRun::settle();
        ObjectInspector& inspector = *run.designer->inspector();
        // The inspector's dialogs go through runDialog, which here fills the editor and reports
        // Accepted without a modal loop.
        inspector.runDialog = [&](QDialog& dialog) {
            test.fill(dialog);
            return int(QDialog::Accepted);
        };
        const int row = inspector.rowOf(QString::fromUtf8(test.row));
        ASSERT_GE(row, 0) << test.row;
        // The row chosen with the mouse, then Enter opens its dialog.
        inspector.scrollToItem(inspector.item(row, 1));
        const QRect cell = inspector.visualItemRect(inspector.item(row, 1));
        ASSERT_TRUE(inspector.viewport()->rect().contains(cell.center())) << test.row;
        QTest::mouseClick(inspector.viewport(), Qt::LeftButton, {}, cell.center());
        QTest::keyClick(&inspector, Qt::Key_Return);
        InspectorRun::settle();
        EXPECT_EQ(run.report.save(), replacedOnce(before, test.from, test.to)) << test.row;
        run.document().undo();
        EXPECT_EQ(run.report.save(), before) << test.row;
    }
}

TEST(ObjectInspector, SeveralObjectsShowTheirCommonPropertiesAndChangeTogether) {
    InspectorRun run;
    const std::string before = run.report.save();
    run.document().setSelection({&run.object("Memo1"), &run.object("Memo2")});
    InspectorRun::settle();
    ObjectInspector& inspector = *run.designer->inspector();
    // Mixed values show an empty cell: Memo1 stores haRight, while Memo2 has the default haLeft.
    EXPECT_EQ(shown(inspector, "HAlign"), "");  // haRight and the default haLeft
    // Equal values are shown: 5 units × 2.54 / 96 is 0.132 cm, shown as 0,13.
    EXPECT_EQ(shown(inspector, "Top"), "0,13"); // both at 5 units
    // A single edit to the shared row writes the attribute on every selected object.
    inspector.item(inspector.rowOf("HAlign"), 1)->setText("haCenter");
    InspectorRun::settle();
    EXPECT_EQ(run.object("Memo1").attribute("HAlign"), "haCenter");
    EXPECT_EQ(run.object("Memo2").attribute("HAlign"), "haCenter");
    run.document().undo(); // one step for both
    EXPECT_EQ(run.report.save(), before);
}

TEST(EventInspector, ANewHandlerNameAddsAnEmptyProcedureInTheSameUndoStep) {
    InspectorRun run;
    const std::string before = run.report.save();
    run.document().select(&run.object("Memo1"));
    InspectorRun::settle();
    EventInspector& events = *run.designer->eventInspector();
    const int row = events.rowOf("OnBeforePrint");
    ASSERT_GE(row, 0);
    // A name starting with a digit is refused: a message is shown and the report stays unchanged.
    events.item(row, 1)->setText("1x");
    EXPECT_FALSE(events.message().isEmpty());
    EXPECT_EQ(run.report.save(), before);

    events.item(row, 1)->setText("Memo1Antes");
    InspectorRun::settle();
    EXPECT_EQ(run.object("Memo1").attribute("OnBeforePrint"), "Memo1Antes");
    // The new procedure follows the existing one and comes before the main begin block, with CRLF
    // line breaks and an empty line in its body.
    EXPECT_EQ(run.report.scriptText(),
              "procedure Memo2OnBeforePrint(Sender: TfrxComponent);\r\nbegin\r\nend;\r\n\r\n"
              "procedure Memo1Antes(Sender: TfrxComponent);\r\nbegin\r\n\r\nend;\r\n\r\n"
              "begin\r\n\r\nend.");
    // The script tab's editor is refreshed from the template in the same step.
    EXPECT_TRUE(run.designer->scriptEditor()->toPlainText().contains("procedure Memo1Antes("));
    run.document().undo();
    EXPECT_EQ(run.report.save(), before);
    // Undo takes back the handler attribute and the procedure together, editor text included.
    EXPECT_FALSE(run.designer->scriptEditor()->toPlainText().contains("Memo1Antes"));
}

TEST(EventInspector, AnExistingProcedureIsUsedAndPendingScriptTextIsKept) {
    InspectorRun run;
    // Text only in the editor, with LF line breaks, that the template does not hold yet.
    run.designer->scriptEditor()->setPlainText(
        "procedure Otro(Sender: TfrxComponent);\nbegin\nend;\n\nbegin\nend.");
    run.document().select(&run.object("Memo1"));
    InspectorRun::settle();
    EventInspector& events = *run.designer->eventInspector();
    events.item(events.rowOf("OnBeforePrint"), 1)->setText("Otro");
    InspectorRun::settle();
    EXPECT_EQ(run.object("Memo1").attribute("OnBeforePrint"), "Otro");
    // The editor's text reached the template; no procedure was added for a name it declares.
    EXPECT_EQ(run.report.scriptText(),
              "procedure Otro(Sender: TfrxComponent);\r\nbegin\r\nend;\r\n\r\nbegin\r\nend.");
    // Clearing the cell removes the handler attribute altogether instead of storing an empty
    // value.
    events.item(events.rowOf("OnBeforePrint"), 1)->setText("");
    InspectorRun::settle();
    EXPECT_FALSE(run.object("Memo1").hasAttribute("OnBeforePrint"));
}
