/*
 * Tests the splash form, which starts as a half-transparent, frameless 48×48 square just below the
 * bottom-right corner of the screen. It climbs 20 pixels on each tmrShow tick until it reaches a
 * stop line, where it starts the job, stops sliding and arms Timer1. The helper builds the form
 * with a fixed screen size, no printers and a message box that only records text, so each test
 * drives tmrShowTimer by hand instead of running an event loop. Further tests cover how the built
 * program exits, the platform choice, the copy of locale formats and the settings stored in the
 * form's template.
 */
#include "app/LocaleFormats.h"
#include "app/PlatformChoice.h"
#include "app/TForm1.h"
#include "base/FormatSettings.h"
#include "job/CommandUrl.h"
#include "report/model/BlankTemplate.h"

#include <QCoreApplication>
#include <QLocale>
#include <QProcess>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Reports no installed printers, so no test depends on the printers of the machine it runs on.
class NoPrinters final : public PrinterList {
public:
    std::vector<std::string> installedPrinterNames() const override { return {}; }
};

// The messages vector is captured by pointer, so it must outlive the form; each test declares it
// before the form for that reason.
TForm1::Environment testEnvironment(std::string commandUrl, QSize screen, std::vector<QString>* messages) {
    TForm1::Environment environment;
    environment.commandUrl = std::move(commandUrl);
    environment.screenSize = [screen] { return screen; };
    environment.printers = std::make_shared<NoPrinters>();
    // Icon and caption are dropped; tests only check whether any text was shown.
    environment.messageBoxes = [messages](MessageIcon, const QString&, const QString& text) {
        messages->push_back(text);
    };
    return environment;
}

} // namespace

TEST(Splash, SlidesIntoTheBottomRightCornerThenStartsTheJob) {
    std::vector<QString> messages;
    TForm1 form(testEnvironment("", QSize(1920, 1080), &messages));
    // x is 1920 − 48 − 10 = 1862; y is 1080, the screen height, so the form starts just off the
    // bottom edge.
    EXPECT_EQ(form.geometry(), QRect(1862, 1080, 48, 48));
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.tmrShow->isActive());
    EXPECT_EQ(form.tmrShow->interval(), 10);
    EXPECT_FALSE(form.Timer1->isActive());
    EXPECT_EQ(form.Timer1->interval(), 10);
    EXPECT_TRUE(form.Timer2->isActive());
    EXPECT_EQ(form.Timer2->interval(), 100);
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    // 127 of 255, about half opacity.
    EXPECT_NEAR(form.windowOpacity(), 127.0 / 255.0, 0.01);

    // Each tick raises Top by 20 from 1080; the stop line is 1080 − 78 = 1002.
    const int expectedTops[] = {1060, 1040, 1020, 1000};
    for (int top : expectedTops) {
        form.tmrShowTimer();
        EXPECT_EQ(form.y(), top);
        EXPECT_FALSE(form.jobStarted());
        EXPECT_TRUE(form.tmrShow->isActive());
    }
    // The fifth tick finds Top at or above the stop line (1002): the job starts, the slide stops.
    EXPECT_EQ(form.frxReport1.datasetScope(), velkaro::report::DatasetScope::Application);
    form.tmrShowTimer();
    EXPECT_TRUE(form.jobStarted());
    EXPECT_FALSE(form.tmrShow->isActive());
    // Starting the job switches the report from the application's datasets to its report lists.
    EXPECT_EQ(form.frxReport1.datasetScope(), velkaro::report::DatasetScope::ReportLists);
    // QRect edges are inclusive: right is 1862 + 48 − 1 = 1909 and bottom is 1000 + 48 − 1 = 1047,
    // so the fifth tick did not move the form.
    EXPECT_EQ(form.frameGeometry().left(), 1862);
    EXPECT_EQ(form.frameGeometry().right(), 1909);
    EXPECT_EQ(form.frameGeometry().top(), 1000);
    EXPECT_EQ(form.frameGeometry().bottom(), 1047);
    // An empty command URL ends the job at once, without a message.
    EXPECT_TRUE(form.Timer1->isActive());
    EXPECT_TRUE(messages.empty());
}

// A URL of blanks counts as empty, so the job still ends at once through Timer1; x is 800 − 48 −
// 10 = 742.
TEST(Splash, StopLineFollowsTheScreenHeight) {
    std::vector<QString> messages;
    // 1000 - 78 = 922: Tops 980, 960, 940, 920; the stop comes on the fifth tick at 920.
    TForm1 form(testEnvironment("   ", QSize(800, 1000), &messages));
    EXPECT_EQ(form.x(), 800 - 48 - 10);
    int ticks = 0;
    // The cap keeps a form that never starts its job from hanging the test.
    while (!form.jobStarted() && ticks < 100) {
        form.tmrShowTimer();
        ++ticks;
    }
    EXPECT_EQ(ticks, 5);
    EXPECT_EQ(form.y(), 920);
    EXPECT_TRUE(form.Timer1->isActive());
}

// The f parameter of the command URL names the job, and the URL's host goes to ServerHost.
TEST(Splash, JobTitleBecomesTheApplicationTitle) {
    std::vector<QString> messages;
    TForm1 form(testEnvironment("qlx3://127.0.0.1:9/fr3.php?f=factura", QSize(1920, 1080), &messages));
    // Before the job starts, both titles hold the program's name.
    EXPECT_EQ(form.applicationTitle(), "Velkaro");
    EXPECT_EQ(form.windowTitle(), "Velkaro");
    while (!form.jobStarted())
        form.tmrShowTimer();
    EXPECT_EQ(form.applicationTitle(), "factura");
    EXPECT_EQ(form.windowTitle(), "factura");
    EXPECT_EQ(TemplateParamF, "factura");
    EXPECT_EQ(ServerHost, "127.0.0.1");
}

// Runs the built program with no argument and with a blank one; each run must end by itself within
// 20 seconds with exit code 0 and write nothing to standard output.
TEST(Splash, ProgramWithoutArgumentSlidesInAndExits) {
    const QString program = QStringLiteral(VELKARO_BINARY_DIR "/velkaro");
    for (const QStringList& arguments : {QStringList{}, QStringList{QStringLiteral("   ")}}) {
        QProcess process;
        // Separate channels keep standard error out of the output that must stay empty.
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(program, arguments);
        ASSERT_TRUE(process.waitForStarted(10000));
        ASSERT_TRUE(process.waitForFinished(20000)) << "the program did not end";
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
        EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
    }
}

// From the cases: xcb when a Wayland session also offers an X display; an empty result when
// QT_QPA_PLATFORM is set, when there is no X display to fall back on, or in an X11 session;
// offscreen when neither display variable is set.
TEST(Platform, XWaylandWhenTheSessionIsWayland) {
    const struct {
        QStringList variables;
        QByteArray platform;
    } cases[] = {
        {{"XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0"}, "xcb"},
        {{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:1"}, "xcb"},
        {{"XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=wayland-0"}, ""},             // no XWayland
        {{"XDG_SESSION_TYPE=wayland", "DISPLAY=:0", "QT_QPA_PLATFORM=wayland"}, ""}, // the user chose
        {{"XDG_SESSION_TYPE=x11", "DISPLAY=:0"}, ""},
        {{"WAYLAND_DISPLAY=wayland-0"}, ""},
        {{}, "offscreen"}, // no display at all
        {{"XDG_SESSION_TYPE=tty"}, "offscreen"},
        {{"QT_QPA_PLATFORM=offscreen"}, ""},
    };
    for (const auto& c : cases) {
        QProcessEnvironment environment;
        for (const QString& variable : c.variables)
            environment.insert(variable.section('=', 0, 0), variable.section('=', 1));
        // Prints the case's variables so that a failure names its case.
        EXPECT_EQ(PreferredPlatform(environment), c.platform) << c.variables.join(' ').toStdString();
    }
}

// Dates, times and day and month names come from the locale, while the decimal and thousand
// separators stay '.' and ','.
TEST(LocaleFormats, DatesFollowTheLocaleNumbersStayFixed) {
    velkaro::FormatSettings settings;
    CopyLocaleFormats(QLocale(QLocale::German, QLocale::Germany), settings);
    EXPECT_EQ(settings.decimalSeparator, '.');
    EXPECT_EQ(settings.thousandSeparator, ',');
    // Formats use the settings' own notation: 'mm' is the month in date formats and 'nn' the
    // minutes in time formats.
    EXPECT_EQ(settings.shortDateFormat, "dd.mm.yyyy");
    EXPECT_EQ(settings.dateSeparator, '.');
    EXPECT_EQ(settings.longTimeFormat, "hh:nn:ss");
    EXPECT_EQ(settings.timeSeparator, ':');
    // The name arrays start at January and at Sunday.
    EXPECT_EQ(settings.longMonthNames[0], "Januar");
    EXPECT_EQ(settings.longDayNames[0], "Sonntag");

    // The same settings object is overwritten by the second locale.
    CopyLocaleFormats(QLocale(QLocale::Spanish, QLocale::Spain), settings);
    EXPECT_EQ(settings.shortDateFormat, "d/m/yyyy"); // two-digit years widened
    EXPECT_EQ(settings.longMonthNames[11], "diciembre");
    EXPECT_EQ(settings.shortTimeFormat, "h:nn");
}

// Checks the form's stored template and connection settings, then shows that a loaded template
// cannot change the preview buttons or the ini file but does bring its other preview options and
// its own page.
TEST(FormComponents, StoredSettingsHoldWhateverTheTemplateSays) {
    std::vector<QString> messages;
    TForm1 form(testEnvironment("", QSize(1920, 1080), &messages));
    // The stored content: a Letter page that no job ever shows.
    EXPECT_EQ(form.frxReport1.root().findByName("Page1")->attribute("PaperSize"), "119");
    EXPECT_EQ(form.frxReport1.previewOptions().buttons, 4095);
    EXPECT_EQ(form.IdHTTP1.tlsTransport(), nullptr);
    // The HTTP component starts with no TLS transport, while the stored SSL handler accepts TLS
    // 1.0 and checks no certificates.
    EXPECT_EQ(form.IdSSLIOHandlerSocketOpenSSL1.minimumVersion, velkaro::http::TlsVersion::Tls1_0);
    EXPECT_EQ(form.IdSSLIOHandlerSocketOpenSSL1.certificateCheck, velkaro::http::CertificateCheck::None);
    EXPECT_EQ(form.frxReport1.findAvailableDataset("frxUserDataSet1"), &form.frxUserDataSet1);

    // Edits a copy of the blank template; the replaced lengths of 29, 32 and 12 characters are
    // exactly the matched texts.
    std::string text(velkaro::report::kBlankTemplate);
    text.replace(text.find("PreviewOptions.Buttons=\"4095\""), 29, "PreviewOptions.Buttons=\"0\"");
    text.replace(text.find("IniFile=\"\\Software\\Fast Reports\""), 32, "IniFile=\"\\Software\\Otra\"");
    text.replace(text.find("<TfrxReport "), 12, "<TfrxReport PreviewOptions.OutlineVisible=\"True\" ");
    form.frxReport1.load(text);
    // The template asked for 0 buttons, yet 4095 remains.
    EXPECT_EQ(form.frxReport1.previewOptions().buttons, 4095);
    EXPECT_EQ(form.frxReport1.iniFile(), "\\Software\\Fast Reports");
    EXPECT_TRUE(form.frxReport1.previewOptions().outlineVisible); // the template's own
    // The blank template's page, with PaperSize 9, replaced the stored one.
    EXPECT_EQ(form.frxReport1.root().findByName("Page1")->attribute("PaperSize"), "9");

    // Every job takes the report out of reach of the form's own dataset.
    while (!form.jobStarted())
        form.tmrShowTimer();
    // Once the job starts, the form's dataset is no longer found.
    EXPECT_EQ(form.frxReport1.findAvailableDataset("frxUserDataSet1"), nullptr);
    EXPECT_TRUE(messages.empty());
}
