/*
 * Turns the MessageIcon choice into a QMessageBox icon and shows a modal box with only an OK
 * button. MessageBoxSink maps report message kinds onto those icons and sends them through the
 * injected MessageBoxes function.
 */
#include "app/MessageBoxes.h"

#include <QMessageBox>

MessageBoxes systemMessageBoxes() {
    return [](MessageIcon icon, const QString& caption, const QString& text) {
        QMessageBox::Icon boxIcon = QMessageBox::NoIcon;
        switch (icon) {
        case MessageIcon::None:
            break;
        case MessageIcon::Error:
            boxIcon = QMessageBox::Critical;
            break;
        case MessageIcon::Warning:
            boxIcon = QMessageBox::Warning;
            break;
        case MessageIcon::Information:
            boxIcon = QMessageBox::Information;
            break;
        }
        // Without a parent the box is centred on the screen.
        QMessageBox box(boxIcon, caption, text, QMessageBox::Ok);
        box.exec();
    };
}

void MessageBoxSink::show(const velkaro::report::Message& message) {
    // Any kind other than Warning or Information, Error included, gets the error icon.
    MessageIcon icon = MessageIcon::Error;
    if (message.kind == velkaro::report::MessageKind::Warning)
        icon = MessageIcon::Warning;
    else if (message.kind == velkaro::report::MessageKind::Information)
        icon = MessageIcon::Information;
    const QString caption =
        message.caption.empty() ? applicationTitle_() : QString::fromStdString(message.caption);
    // With an empty MessageBoxes function, the message is dropped.
    if (boxes_)
        boxes_(icon, caption, QString::fromStdString(message.text));
}
