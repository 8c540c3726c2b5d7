#pragma once

#include "report/model/MessageSink.h"
#include "report/model/ReportOptions.h"
#include "report/pages/PreparedPage.h"
#include "report/preview/ExportFilters.h"
#include "report/preview/PageView.h"

#include <QDialog>

#include <functional>
#include <string>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QSplitter;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QListWidget;

namespace velkaro::report::preview {

class PageView;

// What the preview works with besides the pages.
struct PreviewSetup {
    QString title;             // ReportOptions.Name, or empty for "Vista Previa"
    PreviewOptions options;    // zoom, outline and thumbnails
    PrintOptions printOptions; // for Imprimir
    std::string fileName;      // the report's file name: print job, proposals of save dialogs
    std::string iniFile;       // the settings store, "\Software\<folder>"
    const ExportFilterList* exports = nullptr;
    MessageSink* messages = nullptr;
    // Prepares the report again after Configurar página changed it; empty: the button is disabled.
    std::function<bool(QWidget* parent)> pageSetup;
};

// The modal preview window of a prepared report: toolbar (Imprimir, Abrir, Guardar with the export
// filters, Exportar, PDF, zoom, pantalla completa, Buscar, Esquema, Miniaturas, Configurar página,
// Editar, navigation), the pages, and "Página N de M" in the status line. Window state and zoom
// mode persist in the settings store.
class PreviewWindow final : public QDialog {
    Q_OBJECT
public:
    PreviewWindow(PreparedReport& report, PreviewSetup setup, QWidget* parent = nullptr);
    ~PreviewWindow() override;

    [[nodiscard]] PageView& pageView() const { return *view_; }
    [[nodiscard]] QMenu& exportMenu() const { return *exportMenu_; }
    [[nodiscard]] QMenu& saveMenu() const { return *saveMenu_; }
    [[nodiscard]] QString statusText() const;

    // Finds the text (all matches marked) and moves to the next or previous match after the
    // current one; false when there is none.
    bool find(const QString& text, bool matchCase, bool forward = true);

    // Replaces the pages shown (after Abrir, or a new preparation).
    void showPages();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void buildToolbar(QWidget* bar);
    void buildSidePanel();
    void updateStatus();
    void print();
    void openPrepared();
    void savePrepared();
    void runExport(ExportFilter& filter);
    void applyZoomMode(const QString& mode);
    void toggleFullScreen();
    void fillOutline();
    void fillThumbnails();
    void restoreSettings();
    void storeSettings();

    PreparedReport& report_;
    PreviewSetup setup_;
    PageView* view_ = nullptr;
    QLabel* status_ = nullptr;
    QLineEdit* pageBox_ = nullptr;
    QComboBox* zoomBox_ = nullptr;
    QLineEdit* findBox_ = nullptr;
    QCheckBox* matchCase_ = nullptr;
    QWidget* findBar_ = nullptr;
    QMenu* exportMenu_ = nullptr;
    QMenu* saveMenu_ = nullptr;
    QTabWidget* side_ = nullptr;
    QTreeWidget* outline_ = nullptr;
    QListWidget* thumbnails_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QString zoomMode_ = QStringLiteral("zoom");
    std::vector<PageMark> matches_;
    int currentMatch_ = -1;
    QString lastSearch_;
    bool lastMatchCase_ = false;
};

} // namespace velkaro::report::preview
