/*
 * Fills the designer's toolbar with the Insertar drop-down menu and the Cortar, Copiar and Pegar
 * actions. Each action looks up the page view of the designer's current tab when it is triggered,
 * not when it is built, so it follows tab switches. When that tab has no page view, the action
 * does nothing.
 */
#include "report/designer/CanvasCommands.h"

#include "report/designer/Inserting.h"
#include "report/designer/PageView.h"
#include "report/designer/ReportDesigner.h"

#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

namespace velkaro::report::designer {

void addCanvasCommands(QToolBar& toolbar, ReportDesigner& designer) {
    // Evaluated on each trigger, so every action acts on whichever tab is current at that moment.
    auto shown = [&designer] { return designer.pageView(designer.tabs()->currentIndex()); };
    toolbar.addSeparator();
    // Insertar first: the toolbar is long and its end folds away on narrow windows.
    auto* menu = new QMenu(QStringLiteral("Insertar"), &designer);
    // The order of this array sets the order of the submenus. A kind whose group is not one of
    // these three gets no menu entry.
    const std::pair<InsertKind::Group, const char*> groups[] = {
        {InsertKind::Group::Band, "Bandas"},
        {InsertKind::Group::ReportObject, "Objetos"},
        {InsertKind::Group::DialogControl, "Controles de diálogo"},
    };
    for (const auto& [group, title] : groups) {
        QMenu* submenu = menu->addMenu(QString::fromUtf8(title));
        for (const InsertKind& kind : insertKinds()) {
            if (kind.group != group)
                continue;
            QAction* action =
                submenu->addAction(QString::fromUtf8(kind.caption.data(), qsizetype(kind.caption.size())),
                                   &designer, [shown, &kind] {
                                       if (PageView* view = shown())
                                           view->beginInsert(kind);
                                   });
            action->setObjectName(QString::fromUtf8(kind.className.data(), qsizetype(kind.className.size())));
        }
    }
    auto* button = new QToolButton(&toolbar);
    button->setText(QStringLiteral("Insertar"));
    button->setMenu(menu);
    // InstantPopup opens the menu on any click of the button, not only on its arrow.
    button->setPopupMode(QToolButton::InstantPopup);
    toolbar.addWidget(button);
    toolbar.addAction(QStringLiteral("Cortar"), &designer, [shown] {
        if (PageView* view = shown())
            view->cut();
    });
    toolbar.addAction(QStringLiteral("Copiar"), &designer, [shown] {
        if (PageView* view = shown())
            view->copy();
    });
    toolbar.addAction(QStringLiteral("Pegar"), &designer, [shown] {
        if (PageView* view = shown())
            view->paste();
    });
}

} // namespace velkaro::report::designer
