/*
 * Helpers shared by the preview tests. `run` captures what a shell command prints, read through a
 * pipe until it closes. `DialogAnswers` polls every 20 ms for the active modal widget and offers
 * it to the next handler in its list. A handler returns true once it has dealt with that widget.
 * `saveAs` builds one such handler for file dialogs.
 */
#include "PreviewTestSupport.h"

#include <QApplication>
#include <QFileDialog>

#include "FileDialogs.h"

#include <array>
#include <cstdio>

namespace velkaro::report::preview::testing {

std::string run(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    // If the pipe cannot be opened the result is empty, so a failing command shows up as a failed
    // substring match rather than a crash.
    if (!pipe)
        return output;
    std::array<char, 4096> buffer{};
    size_t read = 0;
    // Only the command's standard output comes through the pipe; callers that want errors too add
    // `2>&1` to the command.
    while ((read = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        output.append(buffer.data(), read);
    pclose(pipe);
    return output;
}

DialogAnswers::DialogAnswers(std::vector<std::function<bool(QWidget*)>> handlers)
    : handlers_(std::move(handlers)) {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        // The 500-tick limit at 20 ms a tick is the 10 s give-up time; the timer also stops as
        // soon as every handler has answered.
        if (next_ >= handlers_.size() || ++ticks_ > 500)
            return timer_.stop();
        QWidget* modal = QApplication::activeModalWidget();
        // `answeredLast_` skips a dialog that was just answered but is still the active modal
        // while it closes, so the next handler is not handed it; the QPointer turns null once that
        // widget is deleted.
        if (modal && modal != answeredLast_ && handlers_[next_](modal)) {
            answeredLast_ = modal;
            ++next_;
        }
    });
    timer_.start();
}

std::function<bool(QWidget*)> saveAs(const std::string& path) {
    return [path](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog)
            return false;
        velkaro::testing::typeFileName(*dialog, QString::fromStdString(path));
        // The cast reaches QDialog::accept, which ends the file dialog's exec loop with the typed
        // name.
        static_cast<QDialog*>(dialog)->accept(); // as the Save button does
        return true;
    };
}

} // namespace velkaro::report::preview::testing
