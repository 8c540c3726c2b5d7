#pragma once

#include "report/designer/DesignerDocument.h"
#include "report/designer/DesignerPreview.h"

#include <QDialog>
#include <QMessageBox>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QSplitter;
class QToolBar;
class QPlainTextEdit;
class QTabWidget;

namespace velkaro::report::designer {

class DataTree;
class EventInspector;
class ObjectInspector;
class PageView;

// What the program connects to the designer.
struct DesignerHooks {
    // OnSaveReport: uploads or writes the template; true when it counts as saved. Exceptions
    // derived from std::exception are failures to report, the template staying modified.
    std::function<bool(Report& report, bool saveAs)> saveReport;
    // The application's standard error report.
    std::function<void(const QString& text)> reportError;
    // The close prompt; Yes, No or Cancel. Unset: a question box.
    std::function<QMessageBox::StandardButton(QWidget* parent, const QString& text)> askToSave;
    // The designer's preview: how the program prepares the report and shows it (unset: the
    // template's script, the preview window). The template is restored afterwards.
    PreparationFunction prepareReport;
    PreviewFunction showPreview;
};

// The report designer window (modal dialog): one tab per page of the template (report pages,
// dialog pages, the data page) and "Código" with the script; the object inspector beside them;
// Save, undo, redo, delete and zoom in the toolbar.
//
// Save copies the script editor's text into the template (only when it was edited, so an
// untouched script is written back as read), sets the last-change time and calls the save hook;
// a true result clears the modified state. Closing with unsaved changes asks; a save from there
// that fails keeps the window open with the edits.
class ReportDesigner final : public QDialog {
    Q_OBJECT

public:
    ReportDesigner(Report& report, DesignerHooks hooks, QWidget* parent = nullptr);
    ~ReportDesigner() override;

    [[nodiscard]] DesignerDocument& document() { return *document_; }
    [[nodiscard]] QTabWidget* tabs() const { return tabs_; }
    [[nodiscard]] PageView* pageView(int index) const;
    [[nodiscard]] QPlainTextEdit* scriptEditor() const { return scriptEditor_; }
    [[nodiscard]] ObjectInspector* inspector() const { return inspector_; }
    [[nodiscard]] QAction* saveAction() const { return saveAction_; }
    [[nodiscard]] EventInspector* eventInspector() const { return events_; }
    [[nodiscard]] DataTree* dataTree() const { return dataTree_; }
    // The toolbar command of that caption, or nullptr.
    [[nodiscard]] QAction* command(const QString& caption) const;

    // Runs the report's dialogs (options, variables, page, datasets): exec unless set.
    std::function<int(QDialog& dialog)> runDialog;

    // The Save command; true when the hook said saved.
    bool save(bool saveAs = false);

    // Current local time as the templates store it: days since 1899-12-30.
    [[nodiscard]] static double nowSerial();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override; // Escape closes through the same prompt

private:
    void buildPages();
    void rebuildPageTabs(); // a subreport's page added or taken away
    void documentChanged();
    void refresh();
    void setZoom(double zoom);
    void captionFromFileName();
    void buildInspectorSide(QSplitter* splitter);
    void addReportCommands(QToolBar* toolbar);
    // The script editor's pending text into the template, as an undo step of its own.
    void flushScript();
    // The editor follows the template's script when an edit or an undo changed it.
    void followTemplateScript();

    Report& report_;
    DesignerHooks hooks_;
    std::unique_ptr<DesignerDocument> document_;
    QTabWidget* tabs_ = nullptr;
    std::vector<PageView*> pageViews_;
    QPlainTextEdit* scriptEditor_ = nullptr;
    QString loadedScript_;
    ObjectInspector* inspector_ = nullptr;
    EventInspector* events_ = nullptr;
    DataTree* dataTree_ = nullptr;
    QLabel* inspectorMessage_ = nullptr;
    std::string followedScript_;
    QAction* saveAction_ = nullptr;
    QAction* undoAction_ = nullptr;
    QAction* redoAction_ = nullptr;
    bool refreshQueued_ = false;
    bool saving_ = false;
};

} // namespace velkaro::report::designer
