#pragma once

#include "report/model/MessageSink.h"

#include <QString>

#include <functional>

enum class MessageIcon { None, Error, Warning, Information };

// The one way anything reaches the user in a box: modal, OK button only, centred on the screen;
// returns when the box is closed. The form takes it from its environment, so that tests answer
// boxes in-process; the program's binary uses systemMessageBoxes().
using MessageBoxes = std::function<void(MessageIcon icon, const QString& caption, const QString& text)>;

[[nodiscard]] MessageBoxes systemMessageBoxes();

// Shows what the report platform has to say (load and preparation errors, notices) in boxes;
// a message without caption takes the application title.
class MessageBoxSink final : public velkaro::report::MessageSink {
public:
    MessageBoxSink(MessageBoxes boxes, std::function<QString()> applicationTitle)
        : boxes_(std::move(boxes)), applicationTitle_(std::move(applicationTitle)) {}

    void show(const velkaro::report::Message& message) override;

private:
    MessageBoxes boxes_;
    std::function<QString()> applicationTitle_;
};
