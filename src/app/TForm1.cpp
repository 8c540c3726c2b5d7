#include "app/TForm1.h"

#include "app/LocaleFormats.h"
#include "app/StoredReport.h"
#include "base/FormatSettings.h"
#include "data/QueryDatasetHandlers.h"
#include "http/QtEventProcessing.h"
#include "job/CommandUrl.h"
#include "job/SystemPrinterList.h"
#include "report/model/BlankTemplate.h"

#include <QGuiApplication>
#include <QLocale>
#include <QPainter>
#include <QScreen>

namespace {
constexpr int kFormSize = 48;
constexpr int kSlideStep = 20;
constexpr int kStopMargin = 30;  // the stop line is screen height - form height - 30
constexpr int kRightMargin = 10; // Left = screen width - form width - 10
} // namespace

TForm1::Environment TForm1::systemEnvironment(std::string commandUrl) {
    Environment environment;
    environment.commandUrl = std::move(commandUrl);
    environment.screenSize = [] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen != nullptr ? screen->size() : QSize(0, 0);
    };
    environment.printers = std::make_shared<SystemPrinterList>();
    environment.messageBoxes = systemMessageBoxes();
    return environment;
}

TForm1::TForm1(Environment environment)
    : QWidget(nullptr, Qt::FramelessWindowHint), tmrShow(new QTimer(this)), Timer1(new QTimer(this)),
      Timer2(new QTimer(this)), Memo1(velkaro::report::kBlankTemplate),
      templateUpload(frxReport1, IdHTTP1, ServerHost, TemplateParamF, TemplateParamP,
                     [this](const std::string& text) { ShowPlainMessage(QString::fromStdString(text)); }),
      environment_(std::move(environment)),
      reportMessages_(environment_.messageBoxes, [this] { return applicationTitle_; }) {
    setAttribute(Qt::WA_TranslucentBackground); // the fuchsia of the form is see-through
    setWindowOpacity(127.0 / 255.0);
    Image1.load(QStringLiteral(":/velkaro/splash.png"));
    setWindowIcon(QIcon(QStringLiteral(":/velkaro/velkaro.png")));

    tmrShow->setInterval(10);
    Timer1->setInterval(10);
    Timer2->setInterval(100);
    connect(tmrShow, &QTimer::timeout, this, &TForm1::tmrShowTimer);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    connect(Timer2, &QTimer::timeout, this, &TForm1::Timer2Timer);

    frxUserDataSet1.onCheckEndOfData = frxUserDataSet1CheckEOF;
    frxReport1.load(kStoredReport);
    // A load keeps the component's own settings, so the stored ones are set, not loaded.
    frxReport1.setIniFile("\\Software\\Fast Reports");
    velkaro::report::PreviewOptions preview = frxReport1.previewOptions();
    preview.buttons = 4095; // print, open, save, export, zoom, find, outline, page setup, tools, edit,
                            // navigator, quick export; none of the three "no" buttons
    preview.zoom = 1.0;
    frxReport1.setPreviewOptions(preview);
    frxReport1.setMessageSink(&reportMessages_);
    IdHTTP1.setConnectTimeout(std::chrono::milliseconds(120000));
    IdHTTP1.setIdleHook(velkaro::http::qtEventProcessing());
    IdHTTP1.setWorkHandler(IdHTTP1Work);
    IdHTTP1.setTlsTransport(nullptr);
    reportEventListeners.add(remotePictures);
    reportEventListeners.add(templateScript);

    setApplicationTitle(QStringLiteral("Velkaro"));
    FormCreate();
    tmrShow->start();
    Timer2->start();
}

TForm1::~TForm1() = default;

void TForm1::FormCreate() {
    setFixedSize(kFormSize, kFormSize);
    const QSize screen = environment_.screenSize();
    move(screen.width() - width() - kRightMargin, screen.height());

    velkaro::FormatSettings& format = velkaro::FormatSettings::process();
    CopyLocaleFormats(QLocale::system(), format);
    format.decimalSeparator = '.';
    format.thousandSeparator = ',';
    show();
}

void TForm1::setApplicationTitle(const QString& title) {
    applicationTitle_ = title;
    setWindowTitle(title); // the taskbar shows the window's title
}

void TForm1::ShowPlainMessage(const QString& text) {
    if (environment_.messageBoxes)
        environment_.messageBoxes(MessageIcon::None, applicationTitle_, text);
}

void TForm1::ShowApplicationError(const QString& text) {
    if (environment_.messageBoxes)
        environment_.messageBoxes(MessageIcon::Error, applicationTitle_, text);
}

void TForm1::tmrShowTimer() {
    const int stopLine = environment_.screenSize().height() - height() - kStopMargin;
    if (y() > stopLine) {
        move(x(), y() - kSlideStep);
        return;
    }
    tmrShow->stop();
    // Nothing may leave a slot: what the job does not handle goes to the standard error report,
    // and the program still ends rather than stay behind as a splash nobody can close.
    try {
        RunReportJob();
    } catch (const std::exception& failure) {
        ShowApplicationError(QString::fromUtf8(failure.what()));
        Timer1->start();
    } catch (...) {
        ShowApplicationError(QStringLiteral("Error desconocido"));
        Timer1->start();
    }
}

void TForm1::Timer1Timer() {
    Timer1->stop();
    close();
    QCoreApplication::quit();
}

void TForm1::Timer2Timer() {
    designerCaption.Timer2Timer();
}

void TForm1::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect(), Image1); // stretched over the whole form
}
