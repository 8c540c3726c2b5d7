/*
 * Implements the preview window's actions: building the outline tree, searching the pages' texts
 * and marking the matches in the page view, printing, exporting, loading, saving and re-preparing
 * the report, and keeping the zoom mode and window geometry in QSettings. Errors raised by the
 * report code arrive as Error exceptions and are shown in a message box, leaving the window as it
 * was. A loaded or re-prepared report goes through replaceReport, which detaches the page view
 * first; showPages then binds the view, outline and thumbnails to the new pages.
 */
#include "report/preview/PreviewWindow.h"

#include "report/pages/PreparedReportFile.h"
#include "report/preview/PageView.h"
#include "report/preview/ReportPrinting.h"
#include "report/render/PagePainter.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>

#include <cmath>

namespace velkaro::report::preview {

namespace {

// The function recurses into each entry's children. The page goes under Qt::UserRole and the top
// under UserRole + 1; the outline's click and activate handlers read them back to call goToPage.
void addOutline(QTreeWidgetItem* parent, QTreeWidget* tree, const std::vector<OutlineEntry>& entries,
                bool expand) {
    for (const OutlineEntry& entry : entries) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, QString::fromStdString(entry.title));
        item->setData(0, Qt::UserRole, int(entry.page));
        item->setData(0, Qt::UserRole + 1, double(entry.top));
        addOutline(item, tree, entry.children, expand);
        item->setExpanded(expand);
    }
}

// "\Software\Acme Reports" -> QSettings of that organization; the last part names the folder.
QString settingsFolder(const std::string& iniFile) {
    // Backslashes become slashes and empty sections are skipped, so "a\b\c\" gives "c". An empty
    // path falls back to the fixed default name.
    QString path = QString::fromStdString(iniFile);
    path.replace('\\', '/');
    const QString last = path.section('/', -1, -1, QString::SectionSkipEmpty);
    return last.isEmpty() ? QStringLiteral("Velkaro") : last;
}

} // namespace

void PreviewWindow::fillOutline() {
    // Clearing first keeps a reloaded report from adding its outline beside the old one.
    outline_->clear();
    addOutline(nullptr, outline_, report_.outline, setup_.options.outlineExpand);
}

bool PreviewWindow::find(const QString& text, bool matchCase, bool forward) {
    if (text.isEmpty())
        return false;
    // The match list is reused while the text and case setting stay the same, and it is built
    // again after it has been emptied, for example by an edit or a new report. Each text item is
    // tested on its own, so a phrase split across two items is not found. The item's box becomes
    // the mark.
    if (text != lastSearch_ || matchCase != lastMatchCase_ || matches_.empty()) {
        lastSearch_ = text;
        lastMatchCase_ = matchCase;
        matches_.clear();
        currentMatch_ = -1;
        const Qt::CaseSensitivity sensitivity = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
        for (size_t page = 0; page < report_.pages.size(); ++page)
            for (const PageItem& item : report_.pages[page].items)
                if (const auto* textItem = std::get_if<TextItem>(&item))
                    if (QString::fromStdString(textItem->text.text()).contains(text, sensitivity))
                        matches_.push_back({int(page), textItem->box});
    }
    if (matches_.empty()) {
        view_->setMarks({}, -1);
        status_->setText(statusText() + QStringLiteral("   No se encontró \"%1\"").arg(text));
        return false;
    }
    // The next match after the current one; the first search starts at the page shown.
    const int count = int(matches_.size());
    // On the first search, forward starts at the first match on or after the page shown, and
    // backward at the one just before it. With matches on pages 1, 3 and 5 and page 3 shown, that
    // is index 1 forward and index 0 backward. If no match lies at or after the page, forward uses
    // the first match and backward the last.
    if (currentMatch_ < 0) {
        currentMatch_ = forward ? 0 : count - 1;
        for (int i = 0; i < count; ++i)
            if (matches_[size_t(i)].page >= view_->currentPage()) {
                currentMatch_ = forward ? i : (i + count - 1) % count;
                break;
            }
    } else {
        // Adding count - 1 steps back with wrap-around; with 3 matches, going back from 0 gives 2.
        currentMatch_ = (currentMatch_ + (forward ? 1 : count - 1)) % count;
    }
    const PageMark& match = matches_[size_t(currentMatch_)];
    view_->setMarks(matches_, currentMatch_);
    // The page is scrolled so the match sits 40 page units below the top of the view, or at the
    // page top when it is nearer than that.
    view_->goToPage(match.page, std::max(0.0, double(match.box.top) - 40));
    updateStatus();
    return true;
}

void PreviewWindow::print() {
    PrintRequest request;
    // The stored print options are copied and the print dialog is always shown from the preview.
    request.options = setup_.printOptions;
    request.options.showDialog = true;
    request.jobName = setup_.fileName;
    request.parent = this;
    request.messages = setup_.messages;
    try {
        (void)printPreparedReport(report_, request);
    } catch (const Error& error) {
        QMessageBox::critical(this, QStringLiteral("Error"), QString::fromUtf8(error.what()));
    }
}

void PreviewWindow::openPrepared() {
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Abrir"), QString(),
                                     QStringLiteral("Reporte preparado (*.fp3);;Todos los archivos (*)"));
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        QMessageBox::critical(this, QStringLiteral("Error"),
                              QStringLiteral("No se puede abrir el archivo %1").arg(path));
        return;
    }
    try {
        // The file is parsed with the current report's fonts. Only a load that succeeds replaces
        // the report; on an Error the report shown stays as it was.
        text::TextLayouter layouter(*report_.fonts);
        const QByteArray bytes = file.readAll();
        PreparedReport loaded =
            loadPreparedReport(std::string_view(bytes.constData(), size_t(bytes.size())), layouter);
        replaceReport(std::move(loaded));
    } catch (const Error& error) {
        QMessageBox::critical(this, QStringLiteral("Error"), QString::fromUtf8(error.what()));
    }
}

void PreviewWindow::changePageSetup() {
    if (!setup_.pageSetup)
        return;
    try {
        if (std::optional<PreparedReport> prepared = setup_.pageSetup(this))
            replaceReport(std::move(*prepared));
    } catch (const Error& error) {
        QMessageBox::critical(this, QStringLiteral("Error"), QString::fromUtf8(error.what()));
    }
}

void PreviewWindow::replaceReport(PreparedReport&& report) {
    // The view lets go of the old pages before they are replaced.
    view_->setReport(nullptr);
    report_ = std::move(report);
    showPages();
}

void PreviewWindow::savePrepared() {
    // The proposed name is the report's file name without its extensions, or "reporte" when that
    // is empty, plus ".fp3".
    const QString proposed = QFileInfo(QString::fromStdString(setup_.fileName)).completeBaseName();
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Guardar"), (proposed.isEmpty() ? QStringLiteral("reporte") : proposed) + ".fp3",
        QStringLiteral("Reporte preparado (*.fp3)"), nullptr, QFileDialog::DontConfirmOverwrite);
    if (path.isEmpty())
        return;
    QFile file(path);
    const std::string xml = savePreparedReport(report_);
    // A short write is reported like a failed open, and the file may then be left partly written.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(xml.data(), qint64(xml.size())) != qint64(xml.size()))
        QMessageBox::critical(this, QStringLiteral("Error"),
                              QStringLiteral("No se pudo guardar el archivo %1").arg(path));
}

void PreviewWindow::runExport(ExportFilter& filter) {
    try {
        (void)filter.run(report_, setup_.fileName, this);
    } catch (const Error& error) {
        QMessageBox::critical(this, QStringLiteral("Error"), QString::fromUtf8(error.what()));
    }
}

void PreviewWindow::restoreSettings() {
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, settingsFolder(setup_.iniFile),
                       QStringLiteral("Preview"));
    // The zoom mode defaults to "zoom", and only that mode takes the zoom from the options here;
    // the width and page modes are applied by showPages once the pages are known.
    zoomMode_ = settings.value(QStringLiteral("ZoomMode"), QStringLiteral("zoom")).toString();
    if (zoomMode_ == QLatin1String("zoom"))
        view_->setZoom(setup_.options.zoom > 0 ? setup_.options.zoom : 1.0);
    // A maximized preview opens maximized whatever size it was left at.
    if (setup_.options.maximized) {
        // Without a window manager the state alone changes nothing, so the size comes first.
        if (const QScreen* shown = screen())
            setGeometry(shown->availableGeometry());
        // The maximized option wins over any stored geometry, which is then not restored.
        setWindowState(windowState() | Qt::WindowMaximized);
    } else
        restoreGeometry(settings.value(QStringLiteral("Geometry")).toByteArray());
}

void PreviewWindow::storeSettings() {
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, settingsFolder(setup_.iniFile),
                       QStringLiteral("Preview"));
    settings.setValue(QStringLiteral("ZoomMode"), zoomMode_);
    settings.setValue(QStringLiteral("Geometry"), saveGeometry());
}

// accept and reject both end here, so closing by either path stores the settings.
void PreviewWindow::done(int result) {
    storeSettings();
    QDialog::done(result);
}

} // namespace velkaro::report::preview
