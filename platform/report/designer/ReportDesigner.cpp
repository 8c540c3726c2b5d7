/*
 * A modal report designer with a toolbar, one tab per template page, a script tab, and a side
 * panel holding the property and event inspectors and the data tree. All edits go through a
 * DesignerDocument, and its onChanged callback drives documentChanged, which syncs the script,
 * data tree and page views and queues one refresh of the inspectors. The script is kept in two
 * forms: loadedScript_ is the editor's LF text and followedScript_ is the template's CR LF text.
 * flushScript pushes editor edits into the template, and followTemplateScript pulls template
 * changes, such as undo, back into the editor. Saving and closing go through the caller's hooks.
 */
#include "report/designer/ReportDesigner.h"

#include "report/designer/CanvasCommands.h"
#include "report/designer/DataTree.h"
#include "report/designer/EventInspector.h"
#include "report/designer/ObjectInspector.h"
#include "report/designer/PageView.h"
#include "report/designer/PascalHighlighter.h"
#include "report/designer/ReportEditors.h"
#include "report/model/Layout.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace velkaro::report::designer {

namespace {

// Templates store CR LF and the editor uses LF, so "a\r\nb" becomes "a\nb"; every comparison with
// loadedScript_ relies on this form.
QString editorText(std::string_view script) {
    QString text = QString::fromStdString(std::string(script));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

} // namespace

ReportDesigner::ReportDesigner(Report& report, DesignerHooks hooks, QWidget* parent)
    : QDialog(parent), report_(report), hooks_(std::move(hooks)),
      document_(std::make_unique<DesignerDocument>(report)) {
    setModal(true);
    resize(1200, 800);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* toolbar = new QToolBar(this);
    layout->addWidget(toolbar);
    saveAction_ = toolbar->addAction(QStringLiteral("Guardar"), [this] { save(false); });
    saveAction_->setShortcut(QKeySequence::Save);
    undoAction_ = toolbar->addAction(QStringLiteral("Deshacer"), [this] { document_->undo(); });
    undoAction_->setShortcut(QKeySequence::Undo);
    redoAction_ = toolbar->addAction(QStringLiteral("Rehacer"), [this] { document_->redo(); });
    redoAction_->setShortcut(QKeySequence::Redo);
    toolbar->addAction(QStringLiteral("Guardar como"), [this] { save(true); });
    toolbar->addAction(QStringLiteral("Eliminar"), [this] { document_->deleteSelection(); });
    toolbar->addSeparator();
    const std::pair<const char*, Alignment> alignments[] = {
        {"Izquierda", Alignment::Left},
        {"Derecha", Alignment::Right},
        {"Arriba", Alignment::Top},
        {"Abajo", Alignment::Bottom},
        {"Centro H", Alignment::HorizontalCentre},
        {"Centro V", Alignment::VerticalCentre},
        {"Mismo ancho", Alignment::SameWidth},
        {"Mismo alto", Alignment::SameHeight},
    };
    // The structured binding is copied with an init-capture, so each action keeps its own
    // alignment.
    for (const auto& [caption, alignment] : alignments)
        toolbar->addAction(QString::fromUtf8(caption),
                           [this, alignment = alignment] { document_->alignSelection(alignment); });
    toolbar->addAction(QStringLiteral("Traer al frente"), [this] { document_->bringSelectionToFront(); });
    toolbar->addAction(QStringLiteral("Enviar al fondo"), [this] { document_->sendSelectionToBack(); });
    addCanvasCommands(*toolbar, *this);
    toolbar->addSeparator();
    // Each step divides or multiplies the first view's zoom by 1.25 (1.0, 1.25, 1.5625...) and
    // applies it to every view; with no pages the zoom resets to 1.0.
    toolbar->addAction(QStringLiteral("Alejar"),
                       [this] { setZoom(pageViews_.empty() ? 1.0 : pageViews_[0]->zoom() / 1.25); });
    toolbar->addAction(QStringLiteral("Acercar"),
                       [this] { setZoom(pageViews_.empty() ? 1.0 : pageViews_[0]->zoom() * 1.25); });
    // Must run after redoAction_ exists, because the Reporte menu is placed right after it.
    addReportCommands(toolbar);

    auto* splitter = new QSplitter(this);
    layout->addWidget(splitter, 1);
    tabs_ = new QTabWidget(splitter);
    splitter->addWidget(tabs_);
    buildInspectorSide(splitter);
    splitter->setStretchFactor(0, 4);
    splitter->setStretchFactor(1, 1);

    // Pages are built before the script tab is added, so page tabs take indices 0..n-1 and the
    // script tab is last. pageView() depends on tab index matching pageViews_ index.
    buildPages();
    scriptEditor_ = new QPlainTextEdit(tabs_);
    scriptEditor_->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 10));
    scriptEditor_->setLineWrapMode(QPlainTextEdit::NoWrap);
    loadedScript_ = editorText(report_.scriptText());
    // The raw template text, kept so followTemplateScript can tell when the template's script
    // changed without the editor.
    followedScript_ = std::string(report_.scriptText());
    scriptEditor_->setPlainText(loadedScript_);
    new PascalHighlighter(scriptEditor_->document());
    tabs_->addTab(scriptEditor_, QStringLiteral("Código"));
    connect(scriptEditor_, &QPlainTextEdit::textChanged, this, [this] {
        // Only text that differs from the loaded script marks the document modified; typing back
        // to the original text does not clear the flag.
        if (scriptEditor_->toPlainText() != loadedScript_)
            document_->setModified(true);
        refresh();
    });
    connect(tabs_, &QTabWidget::currentChanged, this, [this] { refresh(); });
    // Templates keep the data page first; the work is on the first report page.
    for (size_t i = 0; i < pageViews_.size(); ++i) {
        if (componentKind(pageViews_[i]->page().className()) == ComponentKind::ReportPage) {
            tabs_->setCurrentIndex(int(i));
            break;
        }
    }

    // Set last because documentChanged touches the tabs, the inspectors and the data tree, which
    // must all exist by then.
    document_->onChanged = [this] { documentChanged(); };
    captionFromFileName();
    refresh();
}

ReportDesigner::~ReportDesigner() {
    // Cleared so that change notifications raised while the members and child widgets are torn
    // down do not call into the dialog.
    document_->onChanged = nullptr;
}

// Each view is inserted at index pageViews_.size() - 1, ahead of any later tab such as the script
// tab, so the pages keep document order. The data page is titled "Datos", and a page with an empty
// name is titled "Página".
void ReportDesigner::buildPages() {
    for (Component* page : document_->pages()) {
        auto* view = new PageView(*document_, *page);
        auto* scroll = new QScrollArea(tabs_);
        scroll->setWidget(view);
        scroll->setBackgroundRole(QPalette::Dark);
        pageViews_.push_back(view);
        acceptDataDrops(*view, *document_);
        QString title = QString::fromStdString(std::string(page->name()));
        if (componentKind(page->className()) == ComponentKind::DataPage)
            title = QStringLiteral("Datos");
        tabs_->insertTab(int(pageViews_.size()) - 1, scroll,
                         title.isEmpty() ? QStringLiteral("Página") : title);
    }
}

PageView* ReportDesigner::pageView(int index) const {
    // The script tab's index and -1 both yield null.
    return index >= 0 && size_t(index) < pageViews_.size() ? pageViews_[size_t(index)] : nullptr;
}

void ReportDesigner::rebuildPageTabs() {
    const double zoom = pageViews_.empty() ? 1.0 : pageViews_[0]->zoom();
    const int shown = tabs_->currentIndex();
    // The old views' pages may be gone (undo): nothing may look at them while the tabs change.
    const QSignalBlocker blocker(tabs_);
    // Removes only the page tabs, from the last one back to index 0, so the script tab after them
    // stays.
    for (size_t i = pageViews_.size(); i > 0; --i) {
        QWidget* tab = tabs_->widget(int(i - 1));
        tabs_->removeTab(int(i - 1));
        tab->deleteLater();
    }
    pageViews_.clear();
    buildPages();
    setZoom(zoom);
    // Clamped for when pages disappear: with three pages, the script tab is index 3; if two pages
    // remain, index 2 is chosen, which is the script tab again.
    tabs_->setCurrentIndex(std::min(shown, tabs_->count() - 1));
}

void ReportDesigner::setZoom(double zoom) {
    for (PageView* view : pageViews_)
        view->setZoom(zoom);
}

void ReportDesigner::captionFromFileName() {
    const QString name = QString::fromStdString(report_.fileName());
    setWindowTitle(name.isEmpty() ? QStringLiteral("Diseñador de reportes")
                                  : QStringLiteral("Diseñador de reportes - ") + name);
}

void ReportDesigner::documentChanged() {
    // The script is synced first so an undone script change reaches the editor. The page count
    // decides whether tabs are rebuilt, and views whose page object was replaced are pointed at
    // the new one.
    followTemplateScript();
    dataTree_->refillIfChanged();
    // Undo replaces the tree: the views take the pages anew.
    const std::vector<Component*> pages = document_->pages();
    if (pages.size() != pageViews_.size())
        rebuildPageTabs();
    for (size_t i = 0; i < pageViews_.size() && i < pages.size(); ++i)
        if (&pageViews_[i]->page() != pages[i])
            pageViews_[i]->setPage(*pages[i]);
    for (PageView* view : pageViews_)
        view->update();
    // The inspector may be inside its own cell's signal: refill it afterwards.
    if (!refreshQueued_) {
        // Several changes within one event-loop turn cause only one queued refresh.
        refreshQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            refreshQueued_ = false;
            refresh();
        });
    }
    saveAction_->setEnabled(document_->modified());
    undoAction_->setEnabled(document_->canUndo());
    redoAction_->setEnabled(document_->canRedo());
}

void ReportDesigner::refresh() {
    // The inspectors show the first selected component, or the current page when nothing is
    // selected; on the script tab with no selection they get null.
    Component* shown = nullptr;
    if (!document_->selection().empty())
        shown = document_->selection().front();
    else if (PageView* view = pageView(tabs_->currentIndex()))
        shown = &view->page();
    if (document_->selection().size() > 1)
        inspector_->showComponents(document_->selection());
    else
        inspector_->showComponent(shown);
    events_->showComponent(shown);
    saveAction_->setEnabled(document_->modified());
    undoAction_->setEnabled(document_->canUndo());
    redoAction_->setEnabled(document_->canRedo());
}

// Whole days from the base date plus the elapsed fraction of the day: 18:00 adds 0.75.
double ReportDesigner::nowSerial() {
    const QDateTime now = QDateTime::currentDateTime();
    return double(QDate(1899, 12, 30).daysTo(now.date())) +
           double(now.time().msecsSinceStartOfDay()) / 86400000.0;
}

bool ReportDesigner::save(bool saveAs) {
    // saving_ stops a second save from starting while a saveReport hook call is still running.
    if (saving_ || !hooks_.saveReport)
        return false;
    saving_ = true;
    std::optional<std::string> script;
    // The script is sent only when it was edited, converted back to CR LF; nullopt is passed for
    // an unchanged script.
    if (scriptEditor_->toPlainText() != loadedScript_) {
        QString text = scriptEditor_->toPlainText();
        text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        script = text.toStdString();
    }
    document_->prepareForSave(script, nowSerial());
    bool saved = false;
    try {
        saved = hooks_.saveReport(report_, saveAs);
    } catch (const std::exception& failure) {
        if (hooks_.reportError)
            hooks_.reportError(QString::fromUtf8(failure.what()));
    }
    saving_ = false;
    if (saved) {
        document_->setModified(false);
        loadedScript_ = scriptEditor_->toPlainText();
        // The caption is refreshed because "Guardar como" can give the report a new file name.
        captionFromFileName();
    } else {
        // A failed save leaves the document modified, so closing still asks about the edits.
        document_->setModified(true);
    }
    refresh();
    return saved;
}

void ReportDesigner::closeEvent(QCloseEvent* event) {
    if (saving_ || !document_->modified()) {
        if (saving_)
            event->ignore(); // an upload still runs on this template
        else
            event->accept();
        return;
    }
    const QString question = QStringLiteral("¿Desea guardar los cambios del reporte?");
    // With no askToSave hook, a standard Yes/No/Cancel box is shown; No closes and drops the
    // edits.
    const QMessageBox::StandardButton answer =
        hooks_.askToSave ? hooks_.askToSave(this, question)
                         : QMessageBox::question(this, windowTitle(), question,
                                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel || (answer == QMessageBox::Yes && !save(false))) {
        event->ignore(); // a failed save keeps the edits here rather than lose them
        return;
    }
    event->accept();
}

void ReportDesigner::reject() {
    // Cancelling, e.g. with Escape, goes through close() so closeEvent can ask to save; the dialog
    // is rejected only when the close was accepted.
    if (close())
        QDialog::reject();
}

void ReportDesigner::buildInspectorSide(QSplitter* splitter) {
    auto* side = new QSplitter(Qt::Vertical, splitter);
    auto* inspectorPanel = new QWidget(side);
    auto* panelLayout = new QVBoxLayout(inspectorPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    auto* inspectorTabs = new QTabWidget(inspectorPanel);
    inspector_ = new ObjectInspector(*document_, inspectorTabs);
    events_ = new EventInspector(*document_, inspectorTabs);
    // The event inspector edits the template's script, so the editor's pending text is written to
    // the template first.
    events_->beforeScriptEdit = [this] { flushScript(); };
    inspectorTabs->addTab(inspector_, QStringLiteral("Propiedades"));
    inspectorTabs->addTab(events_, QStringLiteral("Eventos"));
    panelLayout->addWidget(inspectorTabs);
    inspectorMessage_ = new QLabel(inspectorPanel);
    inspectorMessage_->setWordWrap(true);
    panelLayout->addWidget(inspectorMessage_);
    connect(inspector_, &ObjectInspector::messageChanged, inspectorMessage_, &QLabel::setText);
    dataTree_ = new DataTree(*document_, side);
    side->addWidget(inspectorPanel);
    side->addWidget(dataTree_);
    side->setStretchFactor(0, 3);
    side->setStretchFactor(1, 2);
    side->setMinimumWidth(340);
    splitter->addWidget(side);
}

void ReportDesigner::addReportCommands(QToolBar* toolbar) {
    // The Reporte commands run their dialogs through runDialog, which by default runs each one
    // modally with exec().
    runDialog = [](QDialog& dialog) { return dialog.exec(); };
    // One menu right after Rehacer, so that it stays in view when the toolbar folds.
    auto* menu = new QMenu(QStringLiteral("Reporte"), this);
    QAction* menuAction = menu->menuAction();
    const QList<QAction*> existing = toolbar->actions();
    // If redoAction_ is the last action, value() returns null and insertAction appends the menu at
    // the end.
    toolbar->insertAction(existing.value(existing.indexOf(redoAction_) + 1), menuAction);
    if (auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(menuAction)))
        button->setPopupMode(QToolButton::InstantPopup);
    menu->addAction(QStringLiteral("Opciones del reporte"),
                    [this] { editReportOptions(*document_, this, runDialog); });
    menu->addAction(QStringLiteral("Variables"), [this] { editVariables(*document_, this, runDialog); });
    menu->addAction(QStringLiteral("Configurar página"), [this] {
        PageView* view = pageView(tabs_->currentIndex());
        // Page settings apply only to report pages; on the data page or the script tab the command
        // does nothing.
        if (view != nullptr && componentKind(view->page().className()) == ComponentKind::ReportPage)
            editPageSettings(*document_, view->page(), this, runDialog);
    });
    menu->addAction(QStringLiteral("Datos del reporte"),
                    [this] { editDatasets(*document_, this, runDialog); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Vista previa"), [this] {
        // Preparing runs the editor's script, as Save would send it.
        flushScript();
        previewInDesigner(*document_, hooks_.prepareReport, hooks_.showPreview, this);
    });
}

QAction* ReportDesigner::command(const QString& caption) const {
    // The first action anywhere below the dialog whose caption matches exactly; null when there is
    // none.
    for (QAction* action : findChildren<QAction*>())
        if (action->text() == caption)
            return action;
    return nullptr;
}

void ReportDesigner::flushScript() {
    if (scriptEditor_->toPlainText() == loadedScript_)
        return;
    QString text = scriptEditor_->toPlainText();
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    // Both baselines are updated before setAttribute, so when documentChanged calls
    // followTemplateScript, the template already equals followedScript_ and the editor is not
    // reloaded.
    loadedScript_ = scriptEditor_->toPlainText();
    followedScript_ = text.toStdString();
    document_->setAttribute(report_.root(), "ScriptText.Text", followedScript_);
}

void ReportDesigner::followTemplateScript() {
    // Reacts only when the template's script changed without this editor, e.g. through undo.
    if (report_.scriptText() == followedScript_)
        return;
    followedScript_ = std::string(report_.scriptText());
    loadedScript_ = editorText(followedScript_);
    // Blocked so reloading the editor does not mark the document modified through textChanged.
    const QSignalBlocker blocker(scriptEditor_);
    scriptEditor_->setPlainText(loadedScript_);
}

} // namespace velkaro::report::designer
