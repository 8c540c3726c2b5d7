#pragma once

#include "report/model/MessageSink.h"
#include "report/model/ReportOptions.h"
#include "report/pages/PreparedPage.h"
#include "report/preview/ExportFilters.h"
#include "report/preview/PageView.h"

#include <QDialog>

#include <functional>
#include <optional>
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
class QListView;

namespace velkaro::report::preview {

class PageView;
class ThumbnailModel;

// What the preview works with besides the pages.
struct PreviewSetup {
    QString title;             // ReportOptions.Name, or empty for "Vista Previa"
    PreviewOptions options;    // zoom, outline and thumbnails
    PrintOptions printOptions; // for Imprimir
    std::string fileName;      // the report's file name: print job, proposals of save dialogs
    std::string iniFile;       // the settings store, "\Software\<folder>"
    const ExportFilterList* exports = nullptr;
    MessageSink* messages = nullptr;
    // Configurar página: asks for the page setup and prepares the report again with it; nullopt
    // when the user cancelled. Empty: the button is disabled.
    std::function<std::optional<PreparedReport>(QWidget* parent)> pageSetup;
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
    [[nodiscard]] QListView& thumbnailList() const { return *thumbnails_; }
    [[nodiscard]] ThumbnailModel& thumbnailModel() const { return *thumbnailModel_; }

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
    void sizeSidePanel();
    void updateStatus();
    void print();
    void openPrepared();
    void changePageSetup();
    void replaceReport(PreparedReport&& report);
    void savePrepared();
    void runExport(ExportFilter& filter);
    void applyZoomMode(const QString& mode);
    void toggleFullScreen();
    void fillOutline();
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
    QListView* thumbnails_ = nullptr;
    ThumbnailModel* thumbnailModel_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QString zoomMode_ = QStringLiteral("zoom");
    std::vector<PageMark> matches_;
    int currentMatch_ = -1;
    QString lastSearch_;
    bool lastMatchCase_ = false;
};

} // namespace velkaro::report::preview
