/*
 * Keeps the designer window's caption and the report's file name in line with the application
 * title, and provides the HTTP client's progress handler.
 */
#include "hooks/DesignerCaption.h"

#include <QCoreApplication>

#include <utility>

DesignerCaption::DesignerCaption(velkaro::report::Report& frxReport1, Title applicationTitle)
    : frxReport1(frxReport1), applicationTitle_(std::move(applicationTitle)) {}

QString DesignerCaption::wantedCaption(const QString& applicationTitle) {
    return QStringLiteral("Editor - ") + applicationTitle;
}

void DesignerCaption::Timer2Timer() {
    const QString title = applicationTitle_ ? applicationTitle_() : QString();
    const QString current = designerWindow_ ? designerWindow_->windowTitle() : QString();
    const QString wanted = wantedCaption(title);
    // When the caption already matches, the file name is left as it is.
    if (current == wanted)
        return;
    if (designerWindow_)
        designerWindow_->setWindowTitle(wanted);
    frxReport1.setFileName(title.toStdString());
}

void IdHTTP1Work(velkaro::http::TransferDirection /*AWorkMode*/, std::int64_t /*AWorkCount*/) {
    // Runs the event loop from inside a transfer, so timers such as Timer2, painting and input are
    // handled while a download is in progress.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}
