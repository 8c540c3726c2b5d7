/*
 * Builds the preview dialog: a toolbar, a splitter with a tab panel (outline tree and thumbnail
 * list) beside the PageView, a hidden find bar and a status line, and wires them together. The
 * view drives the rest through its signals: page changes update the status and thumbnail
 * selection, edits refresh a thumbnail and throw away search matches, and zoom changes rewrite the
 * zoom box. The constructor order matters: the toolbar creates zoomBox_ and pageBox_, which the
 * handlers and updateStatus use, and settings are restored before showPages applies the zoom mode
 * to the report. showPages is also what rebinds everything after a report is replaced.
 */
#include "report/preview/PreviewWindow.h"

#include "report/preview/PageView.h"
#include "report/preview/Thumbnails.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace velkaro::report::preview {

namespace {

// The bar must already have a layout. The text doubles as the object name, so buttons can be found
// by their caption.
QToolButton* button(QWidget* bar, const QString& text, const QString& tip, std::function<void()> action) {
    auto* tool = new QToolButton(bar);
    tool->setText(text);
    tool->setToolTip(tip);
    tool->setAutoRaise(true);
    tool->setObjectName(text);
    QObject::connect(tool, &QToolButton::clicked, bar, [action = std::move(action)] { action(); });
    bar->layout()->addWidget(tool);
    return tool;
}

// These are the preset zoom factors offered in the zoom box, shown as 25% to 400%.
const double kZoomSteps[] = {0.25, 0.5, 0.75, 1.0, 1.5, 2.0, 4.0};

} // namespace

PreviewWindow::PreviewWindow(PreparedReport& report, PreviewSetup setup, QWidget* parent)
    : QDialog(parent), report_(report), setup_(std::move(setup)) {
    setWindowTitle(setup_.title.isEmpty() ? QStringLiteral("Vista Previa") : setup_.title);
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setModal(setup_.options.modal);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setLayout(new QHBoxLayout);
    bar->layout()->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(bar);

    // The side panel takes the splitter as its parent and is added before the view, so it sits at
    // index 0 and the stretch factor on index 1 gives extra space to the pages.
    splitter_ = new QSplitter(this);
    view_ = new PageView(splitter_);
    buildSidePanel();
    splitter_->addWidget(view_);
    splitter_->setStretchFactor(1, 1);
    layout->addWidget(splitter_, 1);

    findBar_ = new QWidget(this);
    auto* findLayout = new QHBoxLayout(findBar_);
    findLayout->setContentsMargins(4, 2, 4, 2);
    findLayout->addWidget(new QLabel(QStringLiteral("Buscar:"), findBar_));
    findBox_ = new QLineEdit(findBar_);
    findLayout->addWidget(findBox_);
    matchCase_ = new QCheckBox(QStringLiteral("Coincidir mayúsculas y minúsculas"), findBar_);
    findLayout->addWidget(matchCase_);
    auto* previous = new QToolButton(findBar_);
    previous->setText(QStringLiteral("Anterior"));
    auto* next = new QToolButton(findBar_);
    next->setText(QStringLiteral("Siguiente"));
    findLayout->addWidget(previous);
    findLayout->addWidget(next);
    findLayout->addStretch();
    // Enter and "Siguiente" leave the direction argument out, while "Anterior" passes false to
    // search backward.
    connect(findBox_, &QLineEdit::returnPressed, this,
            [this] { find(findBox_->text(), matchCase_->isChecked()); });
    connect(next, &QToolButton::clicked, this, [this] { find(findBox_->text(), matchCase_->isChecked()); });
    connect(previous, &QToolButton::clicked, this,
            [this] { find(findBox_->text(), matchCase_->isChecked(), false); });
    findBar_->hide();
    layout->addWidget(findBar_);

    status_ = new QLabel(this);
    status_->setContentsMargins(6, 2, 6, 2);
    layout->addWidget(status_);

    // The toolbar is built only after the find bar and status line exist, because it creates
    // zoomBox_ and pageBox_, which the connections below and updateStatus need.
    buildToolbar(bar);
    // The thumbnail selection follows only while the list is visible. Its currentChanged handler
    // ignores the row already shown, so this does not navigate again.
    connect(view_, &PageView::currentPageChanged, this, [this](int page) {
        updateStatus();
        if (thumbnails_->isVisible())
            thumbnails_->setCurrentIndex(thumbnailModel_->index(page));
    });
    connect(view_, &PageView::pageEdited, this, [this](int page) {
        thumbnailModel_->pageChanged(page);
        // An edit can move or change texts, so the matches and the view's marks are cleared and
        // the next search builds them again.
        matches_.clear(); // found places may have moved
        currentMatch_ = -1;
        view_->setMarks({}, -1);
    });
    connect(view_, &PageView::zoomChanged, this,
            [this](double zoom) { zoomBox_->setEditText(QString::number(std::lround(zoom * 100)) + '%'); });
    // The default size comes first so that restoreSettings can override it with the stored
    // geometry or the maximized state; the side panel is then sized to the final width.
    resize(1000, 760);
    restoreSettings();
    sizeSidePanel();
    showPages();
}

PreviewWindow::~PreviewWindow() = default;

void PreviewWindow::buildToolbar(QWidget* bar) {
    button(bar, QStringLiteral("Imprimir"), QStringLiteral("Imprimir (Ctrl+P)"), [this] { print(); });
    button(bar, QStringLiteral("Abrir"), QStringLiteral("Abrir un reporte preparado"),
           [this] { openPrepared(); });

    // Each export filter appears both under the save button's menu and in the export menu.
    saveMenu_ = new QMenu(this);
    saveMenu_->addAction(QStringLiteral("Guardar reporte preparado..."), this, [this] { savePrepared(); });
    exportMenu_ = new QMenu(this);
    if (setup_.exports)
        for (ExportFilter* filter : setup_.exports->filters()) {
            saveMenu_->addAction(filter->caption() + QStringLiteral("..."), this,
                                 [this, filter] { runExport(*filter); });
            exportMenu_->addAction(filter->caption() + QStringLiteral("..."), this,
                                   [this, filter] { runExport(*filter); });
        }
    auto* save =
        button(bar, QStringLiteral("Guardar"), QStringLiteral("Guardar"), [this] { savePrepared(); });
    save->setMenu(saveMenu_);
    save->setPopupMode(QToolButton::MenuButtonPopup);
    // The export button has no click action of its own; InstantPopup opens its menu on any click.
    auto* exporting = button(bar, QStringLiteral("Exportar"), QStringLiteral("Exportar"), [] {});
    exporting->setMenu(exportMenu_);
    exporting->setPopupMode(QToolButton::InstantPopup);
    // This runs the first filter whose extension is "pdf". The button is enabled when there is any
    // filter at all, not only a PDF one.
    auto* quickPdf = button(bar, QStringLiteral("PDF"), QStringLiteral("Exportar a PDF"), [this] {
        if (setup_.exports)
            for (ExportFilter* filter : setup_.exports->filters())
                if (filter->extension() == QLatin1String("pdf"))
                    return runExport(*filter);
    });
    quickPdf->setEnabled(!exportMenu_->isEmpty());

    // Each step divides by 1.25, so 100% goes to 80% and then 64%, and the mode switches to a
    // fixed zoom.
    button(bar, QStringLiteral("-"), QStringLiteral("Alejar"), [this] {
        view_->setZoom(view_->zoom() / 1.25);
        zoomMode_ = "zoom";
    });
    zoomBox_ = new QComboBox(bar);
    zoomBox_->setEditable(true);
    zoomBox_->setMinimumContentsLength(8);
    for (double step : kZoomSteps)
        zoomBox_->addItem(QString::number(int(step * 100)) + '%');
    zoomBox_->addItem(QStringLiteral("Ancho de página"));
    zoomBox_->addItem(QStringLiteral("Página completa"));
    bar->layout()->addWidget(zoomBox_);
    // The box is editable, so typed values arrive here too. For example, "150%" or "150" becomes
    // 1.5. Text that is not a positive number is ignored and leaves the zoom as it was.
    connect(zoomBox_, &QComboBox::textActivated, this, [this](const QString& text) {
        if (text == QLatin1String("Ancho de página"))
            return applyZoomMode(QStringLiteral("width"));
        if (text == QLatin1String("Página completa"))
            return applyZoomMode(QStringLiteral("page"));
        QString number = text;
        number.remove('%');
        bool ok = false;
        const double percent = number.trimmed().toDouble(&ok);
        if (ok && percent > 0) {
            zoomMode_ = QStringLiteral("zoom");
            view_->setZoom(percent / 100);
        }
    });
    button(bar, QStringLiteral("+"), QStringLiteral("Acercar"), [this] {
        view_->setZoom(view_->zoom() * 1.25);
        zoomMode_ = "zoom";
    });
    button(bar, QStringLiteral("100%"), QStringLiteral("Tamaño real"),
           [this] { applyZoomMode(QStringLiteral("zoom")), view_->setZoom(1); });
    button(bar, QStringLiteral("Pantalla completa"), QStringLiteral("Pantalla completa"),
           [this] { toggleFullScreen(); });
    button(bar, QStringLiteral("Buscar"), QStringLiteral("Buscar (Ctrl+F)"), [this] {
        findBar_->setVisible(!findBar_->isVisible());
        if (findBar_->isVisible())
            findBox_->setFocus();
    });
    button(bar, QStringLiteral("Esquema"), QStringLiteral("Esquema"), [this] {
        // A second click while the outline is showing hides the panel; otherwise the panel shows
        // the outline. The thumbnail button below works the same way.
        const bool show = !(side_->isVisible() && side_->currentWidget() == outline_);
        side_->setCurrentWidget(outline_);
        side_->setVisible(show);
        sizeSidePanel();
    });
    button(bar, QStringLiteral("Miniaturas"), QStringLiteral("Miniaturas"), [this] {
        const bool show = !(side_->isVisible() && side_->currentWidget() == thumbnails_);
        side_->setCurrentWidget(thumbnails_);
        side_->setVisible(show);
        sizeSidePanel();
    });
    auto* pageSetup = button(bar, QStringLiteral("Configurar página"), QStringLiteral("Configurar página"),
                             [this] { changePageSetup(); });
    pageSetup->setEnabled(bool(setup_.pageSetup));
    // The button is checkable, and its state drives editing through toggled; focus moves to the
    // view so its keys go to the page editor.
    auto* edit = button(bar, QStringLiteral("Editar"),
                        QStringLiteral("Editar la página: clic elige, arrastrar mueve, doble clic cambia el "
                                       "texto, Supr borra, Ctrl+Z deshace"),
                        [] {});
    edit->setCheckable(true);
    connect(edit, &QToolButton::toggled, this, [this](bool on) {
        view_->setEditing(on);
        if (on)
            view_->setFocus();
        updateStatus();
    });

    button(bar, QStringLiteral("|<"), QStringLiteral("Primera página"), [this] { view_->goToPage(0); });
    button(bar, QStringLiteral("<"), QStringLiteral("Página anterior"),
           [this] { view_->goToPage(view_->currentPage() - 1); });
    pageBox_ = new QLineEdit(bar);
    pageBox_->setMaximumWidth(60);
    // The box takes 1-based numbers, and 1 is subtracted to get the view's 0-based page.
    pageBox_->setValidator(new QIntValidator(1, 1'000'000, pageBox_));
    bar->layout()->addWidget(pageBox_);
    connect(pageBox_, &QLineEdit::returnPressed, this,
            [this] { view_->goToPage(pageBox_->text().toInt() - 1); });
    button(bar, QStringLiteral(">"), QStringLiteral("Página siguiente"),
           [this] { view_->goToPage(view_->currentPage() + 1); });
    button(bar, QStringLiteral(">|"), QStringLiteral("Última página"),
           [this] { view_->goToPage(view_->pageCount() - 1); });
    static_cast<QHBoxLayout*>(bar->layout())->addStretch();
    button(bar, QStringLiteral("Cerrar"), QStringLiteral("Cerrar"), [this] { reject(); });
}

void PreviewWindow::buildSidePanel() {
    side_ = new QTabWidget(splitter_);
    outline_ = new QTreeWidget(side_);
    outline_->setHeaderHidden(true);
    thumbnails_ = new QListView(side_);
    thumbnailModel_ = new ThumbnailModel(thumbnails_);
    thumbnails_->setModel(thumbnailModel_);
    thumbnails_->setViewMode(QListView::IconMode);
    thumbnails_->setFlow(QListView::TopToBottom);
    thumbnails_->setWrapping(false);
    thumbnails_->setMovement(QListView::Static);
    thumbnails_->setUniformItemSizes(true); // the view then asks only the rows it shows
    thumbnails_->setIconSize(QSize(ThumbnailModel::kWidth, ThumbnailModel::kHeight));
    side_->addTab(outline_, QStringLiteral("Esquema"));
    side_->addTab(thumbnails_, QStringLiteral("Miniaturas"));
    splitter_->addWidget(side_);
    // Both activation (Enter or double click) and a single click jump to the entry's page and top
    // stored by addOutline.
    connect(outline_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        view_->goToPage(item->data(0, Qt::UserRole).toInt(), item->data(0, Qt::UserRole + 1).toDouble());
    });
    connect(outline_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        view_->goToPage(item->data(0, Qt::UserRole).toInt(), item->data(0, Qt::UserRole + 1).toDouble());
    });
    connect(thumbnails_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // Rows match page indices. The check skips the row already shown, which also
                // covers the selection set from currentPageChanged.
                if (current.isValid() && current.row() != view_->currentPage())
                    view_->goToPage(current.row());
            });
    // The panel starts on the outline unless only thumbnails were asked for.
    side_->setVisible(setup_.options.outlineVisible || setup_.options.thumbnailVisible);
    if (setup_.options.thumbnailVisible && !setup_.options.outlineVisible)
        side_->setCurrentWidget(thumbnails_);
}

void PreviewWindow::sizeSidePanel() {
    // The panel keeps its width (OutlineWidth, at least a thumbnail's) and the pages get the rest,
    // also when it shows up in a window that has grown meanwhile.
    const int panel = std::max<int>(ThumbnailModel::kWidth + 90, int(setup_.options.outlineWidth));
    const int total = std::max(splitter_->width(), width());
    splitter_->setSizes({panel, std::max(100, total - panel)});
}

void PreviewWindow::showPages() {
    // The view must have the pages before applyZoomMode, since the width and whole-page zooms are
    // computed from them. The zoom box text is also set directly here.
    view_->setReport(&report_);
    matches_.clear();
    currentMatch_ = -1;
    fillOutline();
    thumbnailModel_->setReport(&report_);
    applyZoomMode(zoomMode_);
    zoomBox_->setEditText(QString::number(std::lround(view_->zoom() * 100)) + '%');
    updateStatus();
}

void PreviewWindow::updateStatus() {
    const int count = view_->pageCount();
    status_->setText(statusText());
    // The page box is not overwritten while it has focus, so a number being typed survives page
    // changes. It is left empty when there are no pages.
    if (!pageBox_->hasFocus())
        pageBox_->setText(count ? QString::number(view_->currentPage() + 1) : QString());
}

QString PreviewWindow::statusText() const {
    // With no pages the status reads page 0 of 0 instead of showing page 1.
    const QString text = QStringLiteral("Página %1 de %2")
                             .arg(view_->pageCount() ? view_->currentPage() + 1 : 0)
                             .arg(view_->pageCount());
    return view_->editing() ? text + QStringLiteral("   Editando") : text;
}

void PreviewWindow::applyZoomMode(const QString& mode) {
    zoomMode_ = mode;
    // Any mode other than "width" or "page" is only recorded and keeps the current zoom.
    if (mode == QLatin1String("width"))
        view_->setZoom(view_->zoomForPageWidth());
    else if (mode == QLatin1String("page"))
        view_->setZoom(view_->zoomForWholePage());
}

void PreviewWindow::toggleFullScreen() {
    // Leaving full screen goes back to maximized when the options ask for a maximized preview, and
    // to a normal window otherwise.
    if (isFullScreen())
        setup_.options.maximized ? showMaximized() : showNormal();
    else
        showFullScreen();
}

void PreviewWindow::keyPressEvent(QKeyEvent* event) {
    const bool control = event->modifiers() & Qt::ControlModifier;
    // The page keys navigate at the window level. Ctrl+F only shows the find bar, unlike the
    // toolbar button, which toggles it. Other keys reach QDialog, where Escape rejects the dialog
    // and so stores the settings.
    switch (event->key()) {
    case Qt::Key_PageDown:
        return view_->goToPage(view_->currentPage() + 1);
    case Qt::Key_PageUp:
        return view_->goToPage(view_->currentPage() - 1);
    case Qt::Key_Home:
        return view_->goToPage(0);
    case Qt::Key_End:
        return view_->goToPage(view_->pageCount() - 1);
    case Qt::Key_F:
        if (control) {
            findBar_->show();
            findBox_->setFocus();
            return;
        }
        break;
    case Qt::Key_P:
        if (control)
            return print();
        break;
    default:
        break;
    }
    QDialog::keyPressEvent(event);
}

} // namespace velkaro::report::preview
