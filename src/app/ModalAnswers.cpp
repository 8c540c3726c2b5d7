/*
 * Checks every 20 ms for an active modal window that has not been answered yet. It logs the window
 * as one tab-separated line and then answers it. A template dialog page is accepted by pressing
 * its OK button. Any other QDialog is accepted or rejected, and other modal widgets are closed.
 * answered_ remembers the last window handled, so the same window is not answered twice.
 */
#include "app/ModalAnswers.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>

#include "report/dialog/DialogWindow.h"

#include <optional>
#include <string>

namespace {

// The first button that closes the page with mrOk.
std::optional<std::string> okButtonOf(const velkaro::report::DialogForm& form) {
    for (const velkaro::report::DialogForm::Control& control : form.controls())
        if (control.kind == velkaro::report::DialogControlKind::Button &&
            control.component->attribute("ModalResult") == std::to_string(velkaro::report::kModalOk))
            return std::string(control.component->name());
    return std::nullopt;
}

} // namespace

ModalAnswers::ModalAnswers(Answer answer, std::FILE* log) : answer_(answer), log_(log) {
    timer_.setInterval(20);
    connect(&timer_, &QTimer::timeout, this, &ModalAnswers::look);
    timer_.start();
}

void ModalAnswers::look() {
    QWidget* window = QApplication::activeModalWidget();
    // answered_ is a QPointer, so it becomes null once that window is destroyed.
    if (window == nullptr || !window->isVisible() || window == answered_)
        return;
    answered_ = window;
    QString text;
    if (const auto* box = qobject_cast<QMessageBox*>(window))
        text = box->text();
    QString line =
        QStringLiteral("modal\t%1\t%2\t%3")
            .arg(QString::fromLatin1(window->metaObject()->className()), window->windowTitle(), text);
    // Escaping the line breaks keeps every window to exactly one log line.
    line.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    std::fprintf(log_, "%s\n", line.toUtf8().constData());
    // Flushed at once so that a test can read the line while the program is still running.
    std::fflush(log_);
    // A template's dialog page is accepted through its own OK button, so that its handlers run.
    if (auto* page = qobject_cast<velkaro::report::DialogWindow*>(window);
        page && answer_ == Answer::Accept) {
        if (const auto button = okButtonOf(page->form())) {
            // The press goes through the page's own button handling, which closes it, so no
            // accept() follows.
            page->press(*button);
            return;
        }
    }
    if (auto* dialog = qobject_cast<QDialog*>(window)) {
        if (answer_ == Answer::Accept)
            dialog->accept();
        else
            dialog->reject();
    } else {
        // A modal widget that is not a QDialog is closed whatever the answer.
        window->close();
    }
}
