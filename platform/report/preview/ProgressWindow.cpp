/*
 * A modal progress dialog that a long task drives through step or through the ProgressSink calls.
 * Each call may reveal the window once 400 ms have passed since construction, then lets Qt process
 * pending events. That is how a Cancelar click or Escape reaches reject and sets the flag the task
 * polls.
 */
#include "report/preview/ProgressWindow.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velkaro::report::preview {

namespace {
constexpr qint64 kDelayBeforeShowingMs = 400;
// A looping handler asks far more often than a person can click; serving events that often would
// slow it for nothing.
constexpr qint64 kServeEveryMs = 20;
} // namespace

ProgressWindow::ProgressWindow(QWidget* parent, QString caption, QString format)
    : QDialog(parent), label_(new QLabel(this)), format_(std::move(format)),
      startedAt_(QDateTime::currentMSecsSinceEpoch()) {
    setWindowTitle(caption);
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    label_->setMinimumWidth(260);
    layout->addWidget(label_);
    auto* cancel = new QPushButton(QStringLiteral("Cancelar"), this);
    connect(cancel, &QPushButton::clicked, this, &ProgressWindow::reject);
    layout->addWidget(cancel, 0, Qt::AlignHCenter);
}

void ProgressWindow::step(int pageNumber) {
    // Every "%d" is replaced in a copy, so format_ stays intact for the next step.
    label_->setText(QString(format_).replace(QLatin1String("%d"), QString::number(pageNumber)));
    // Checking cancelled_ keeps a dialog the user has closed from reappearing on the next step.
    if (!isVisible() && !cancelled_ &&
        QDateTime::currentMSecsSinceEpoch() - startedAt_ >= kDelayBeforeShowingMs)
        show();
    QCoreApplication::processEvents();
}

void ProgressWindow::pageStarted(int pageNumber, bool) {
    step(pageNumber);
}

void ProgressWindow::keepResponsive() {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // servedAt_ starts at 0, so the first call always serves the event loop.
    if (now - servedAt_ < kServeEveryMs)
        return;
    servedAt_ = now;
    if (!isVisible() && !cancelled_ && now - startedAt_ >= kDelayBeforeShowingMs)
        show();
    QCoreApplication::processEvents();
}

bool ProgressWindow::cancelRequested() {
    return cancelled_;
}

void ProgressWindow::reject() {
    cancelled_ = true;
    QDialog::reject();
}

} // namespace velkaro::report::preview
