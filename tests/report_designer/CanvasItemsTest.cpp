/*
 * Tests CanvasItems, which turns a placed template object (the object, its parent and its top-left
 * on the page) into the PageItem it prints as, or null for kinds it does not draw, and paints
 * lists of such items. CanvasRun loads a generated template into a shown ReportDesigner window so
 * the page view can be grabbed as pixels. The last test instead walks every corpus template with a
 * window-less DesignerDocument and PageView.
 */
#include "report/designer/CanvasItems.h"
#include "report/designer/PageView.h"
#include "report/designer/ReportDesigner.h"
#include "report/model/ObjectOptions.h"
#include "report/model/Picture.h"
#include "report/model/Report.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace velkaro::report;
using namespace velkaro::report::designer;

namespace {

// One report page with a title band holding an object of every kind that prints, a dialog page
// with a button.
std::string canvasTemplate(const std::string& pictureData) {
    // Quotes inside attributes are written as &#34;, so Memo1's text holds [qry0."num"]. The
    // encoded picture becomes the Picture.PropData value, Memo2 takes its text from a data set and
    // field, and the subreport and dialog button get no item.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport Version=\"5.3.16\">"
           "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\" "
           "LeftMargin=\"10\" TopMargin=\"10\" RightMargin=\"10\" BottomMargin=\"10\">"
           "<TfrxReportTitle Name=\"ReportTitle1\" Left=\"0\" Top=\"20\" Width=\"718\" Height=\"200\" "
           "Font.Name=\"Arial\" Font.Height=\"-16\">"
           "<TfrxMemoView Name=\"Memo1\" Left=\"10\" Top=\"5\" Width=\"200\" Height=\"20\" "
           "Text=\"Factura [qry0.&#34;num&#34;]\"/>"
           "<TfrxMemoView Name=\"Memo2\" Left=\"220\" Top=\"5\" Width=\"200\" Height=\"20\" DataSet=\"qry0\" "
           "DataSetName=\"Clientes\" DataField=\"nombre\" Text=\"\"/>"
           "<TfrxSysMemoView Name=\"SysMemo1\" Left=\"430\" Top=\"5\" Width=\"100\" Height=\"20\" "
           "Text=\"[DATE]\"/>"
           "<TfrxLineView Name=\"Line1\" Left=\"10\" Top=\"40\" Width=\"300\" Height=\"0\" Frame.Typ=\"4\"/>"
           "<TfrxShapeView Name=\"Shape1\" Left=\"10\" Top=\"50\" Width=\"60\" Height=\"40\" "
           "Fill.BackColor=\"255\" Shape=\"skEllipse\"/>"
           "<TfrxPictureView Name=\"Picture1\" Left=\"80\" Top=\"50\" Width=\"40\" Height=\"40\" "
           "Picture.PropData=\"" +
           pictureData +
           "\"/>"
           "<TfrxBarCodeView Name=\"BarCode1\" Left=\"130\" Top=\"50\" Width=\"120\" Height=\"50\" "
           "BarType=\"bcCode128\" Text=\"12345\"/>"
           "<TfrxCheckBoxView Name=\"CheckBox1\" Left=\"260\" Top=\"50\" Width=\"20\" Height=\"20\" "
           "Checked=\"True\"/>"
           "<TfrxSubreport Name=\"Subreport1\" Left=\"300\" Top=\"50\" Width=\"100\" Height=\"40\" "
           "Page=\"Page2\"/>"
           "<TfrxRichView Name=\"Rich1\" Left=\"450\" Top=\"50\" Width=\"250\" Height=\"60\" GapX=\"2\" "
           "GapY=\"1\"/>"
           "</TfrxReportTitle></TfrxReportPage>"
           "<TfrxDialogPage Name=\"DialogPage1\" Width=\"300\" Height=\"200\">"
           "<TfrxButtonControl Name=\"Button1\" Left=\"20\" Top=\"20\" Width=\"75\" Height=\"25\" "
           "Caption=\"OK\"/>"
           "</TfrxDialogPage></TfrxReport>";
}

// A 4x4 pure green PNG, as a picture object stores it.
std::string greenPicture() {
    // The PNG is written into memory through a QBuffer, which must be open for writing before
    // save. It is then turned into the text a picture object stores.
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(QColor(0, 255, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return encodePicturePropData(pictureFromImage(bytes.toStdString()));
}

CanvasItems::Placed placedOnPage(PageView& view, const Component& object) {
    // Built anew on each call, so an object moved since the last call is placed at its new spot.
    return {&object, object.parent(), view.rectOf(object).topLeft()};
}

struct CanvasRun {
    // report is declared before designer, so the designer, which is built on it, is destroyed
    // first.
    Report report;
    std::unique_ptr<ReportDesigner> designer;
    CanvasRun() {
        // Loading must succeed, and the window must be exposed before any test grabs pixels from
        // it.
        EXPECT_TRUE(report.load(canvasTemplate(greenPicture())));
        designer = std::make_unique<ReportDesigner>(report, DesignerHooks{});
        designer->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(designer.get()));
    }
    PageView& page() { return *designer->pageView(0); }
    // The name must exist in the template, as the result of findByName is dereferenced directly.
    Component& object(const char* name) { return *report.root().findByName(name); }
};

} // namespace

TEST(CanvasItems, EachObjectBecomesTheItemItPrintsAs) {
    CanvasRun run;
    CanvasItems canvas;
    // An empty kind marks the objects that get no item: the subreport and the dialog button.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"Memo1", "text"},   {"Memo2", "text"},       {"SysMemo1", "text"},    {"Line1", "line"},
        {"Shape1", "shape"}, {"Picture1", "picture"}, {"BarCode1", "barcode"}, {"CheckBox1", "checkbox"},
        {"Subreport1", ""},  {"Button1", ""},
    };
    for (const auto& [name, kind] : cases) {
        SCOPED_TRACE(name);
        const PageItem* item = canvas.itemFor(placedOnPage(run.page(), run.object(name)));
        if (*kind == '\0') {
            EXPECT_EQ(item, nullptr);
            continue;
        }
        ASSERT_NE(item, nullptr);
        EXPECT_STREQ(itemKindName(*item), kind);
    }
}

TEST(CanvasItems, TextsShowTheirExpressionsAsWrittenAtTheirPlaceOnThePage) {
    CanvasRun run;
    CanvasItems canvas;
    const auto textOf = [&](const char* name) {
        const PageItem* item = canvas.itemFor(placedOnPage(run.page(), run.object(name)));
        return std::get<TextItem>(*item);
    };
    // Texts keep their bracketed expressions unevaluated. Memo2, with empty Text, shows an
    // expression built from DataSetName and DataField.
    EXPECT_EQ(textOf("Memo1").text.text(), "Factura [qry0.\"num\"]");
    EXPECT_EQ(textOf("Memo2").text.text(), "[<Clientes.\"nombre\">]");
    EXPECT_EQ(textOf("SysMemo1").text.text(), "[DATE]");
    // 10 mm margin + the object's Left; the band's Top + the margin + the object's Top.
    const TextItem memo = textOf("Memo1");
    // 37.8 is the 10 mm margin in page units, 3.78 per millimetre.
    EXPECT_NEAR(memo.box.left, 37.8 + 10, 0.01);
    EXPECT_NEAR(memo.box.top, 37.8 + 20 + 5, 0.01);
    // ParentFont: the band's 16-unit font, so a line is taller than with the 13-unit default.
    ASSERT_GE(memo.text.lineCount(), 1u);
    // The band's Font.Height is -16, so one line's ascent plus descent must exceed 16.
    EXPECT_GT(memo.text.line(0).ascent + memo.text.line(0).descent, 16.0f);

    // An edit of the text is laid out again; the barcode's bars follow its place.
    run.object("Memo1").setText("Otro");
    EXPECT_EQ(textOf("Memo1").text.text(), "Otro");
    const auto barsLeft = [&] {
        const auto& code =
            std::get<BarcodeItem>(*canvas.itemFor(placedOnPage(run.page(), run.object("BarCode1"))));
        const BoxList& bars = code.content().bars;
        return bars.empty() ? -1.0f : bars.front().left;
    };
    const float before = barsLeft();
    ASSERT_GT(before, 0);
    // Moving the object 30 units right moves its first bar by the same 30.
    run.object("BarCode1").setLeft(run.object("BarCode1").left() + 30);
    EXPECT_NEAR(barsLeft(), before + 30, 0.01);

    // An unticked check box shows its UncheckStyle mark, as it prints.
    run.object("CheckBox1").setAttribute("Checked", "False");
    run.object("CheckBox1").setAttribute("UncheckStyle", "usCross");
    const auto& check =
        std::get<CheckBoxItem>(*canvas.itemFor(placedOnPage(run.page(), run.object("CheckBox1"))));
    EXPECT_FALSE(check.checked);
    EXPECT_EQ(check.uncheckedKind, CheckKind::Cross);
}

TEST(CanvasItems, ThePageViewPaintsFillsAndPicturesAsTheyPrint) {
    CanvasRun run;
    const QImage image = run.page().grab().toImage();
    // The ellipse's red fill at its centre, the green picture at its centre.
    EXPECT_EQ(image.pixelColor(run.page().widgetRectOf(run.object("Shape1")).center()), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(run.page().widgetRectOf(run.object("Picture1")).center()), QColor(0, 255, 0));
    // Black bars inside the barcode's box.
    const QRect code = run.page().widgetRectOf(run.object("BarCode1"));
    int dark = 0;
    // Counts pixels darker than lightness 60 along the row 10 pixels below the box top, where more
    // than 10 means bars were drawn.
    for (int x = code.left(); x <= code.right(); ++x)
        dark += image.pixelColor(x, code.top() + 10).lightness() < 60 ? 1 : 0;
    EXPECT_GT(dark, 10);
}

TEST(CanvasItems, ARichTextShowsItsParagraphsInTheirColoursAndFonts) {
    CanvasRun run;
    const QRect box = run.page().widgetRectOf(run.object("Rich1"));
    // Counts pixels with red above 150 and green and blue below 100 in the rich object's box,
    // grabbing anew on each call.
    const auto redPixels = [&] {
        const QImage image = run.page().grab().toImage();
        int red = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) {
                const QColor colour = image.pixelColor(x, y);
                red += colour.red() > 150 && colour.green() < 100 && colour.blue() < 100 ? 1 : 0;
            }
        return red;
    };
    EXPECT_EQ(redPixels(), 0); // an empty rich text: its frame only
    // The RTF sets red text through its colour table, in a 14-point bold centred title and a
    // 10-point line below it.
    writeRichText(run.object("Rich1"),
                  "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl ;\\red255\\green0\\blue0;}"
                  "\\pard\\qc\\cf1\\b\\fs28 TITULO\\par\\cf1\\b0\\fs20 [qry0.\"num\"]\\par}");
    run.page().update();
    EXPECT_GT(redPixels(), 50);
}

// Every object of every corpus template gets its item (or, for dialog controls and subreports,
// its own drawing), and the items paint.
TEST(CanvasItems, EveryCorpusPageIsDrawn) {
    size_t templates = 0;
    // Only .fr3 files are read; each whole file goes in as bytes, loaded under Windows-1252.
    for (const auto& entry : std::filesystem::directory_iterator(VELKARO_CORPUS_DIR)) {
        if (entry.path().extension() != ".fr3")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        Report report(nullptr, velkaro::CodePage::Windows1252);
        report.load(bytes.str());
        DesignerDocument document(report);
        CanvasItems canvas;
        for (Component* page : document.pages()) {
            PageView view(document, *page);
            // A page's objects are those placed on it directly plus those of each of its bands.
            std::vector<Component*> objects = DesignerDocument::objectsOf(*page);
            for (Component* band : DesignerDocument::bandsOf(*page)) {
                const std::vector<Component*> inBand = DesignerDocument::objectsOf(*band);
                objects.insert(objects.end(), inBand.begin(), inBand.end());
            }
            std::vector<CanvasItems::Placed> placed;
            for (const Component* object : objects) {
                placed.push_back(placedOnPage(view, *object));
                const ObjectKind kind = objectKind(object->className());
                // Every kind but Other and Subreport must give an item, and those two must give
                // none.
                const bool drawnByTheRenderer = kind != ObjectKind::Other && kind != ObjectKind::Subreport;
                EXPECT_EQ(canvas.itemFor(placed.back()) != nullptr, drawnByTheRenderer) << object->name();
            }
            QImage image(400, 560, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            // Half scale maps the 800 x 1120 area onto the 400 x 560 image.
            painter.scale(0.5, 0.5);
            canvas.paint(painter, placed, QRectF(0, 0, 800, 1120));
        }
        ++templates;
    }
    // At least one template must be found, so an empty or wrong corpus directory fails the test.
    EXPECT_GT(templates, 0u);
}
