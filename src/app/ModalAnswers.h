#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdio>

// Answers the program's modal windows as a user would, so that end-to-end tests can run the
// binary headless: each modal window, once it is up, is written to `log` as one line
// "modal<TAB>class<TAB>caption<TAB>text" (line breaks as \n) and then accepted or rejected. A
// template's dialog page is accepted by pressing its first button whose ModalResult is mrOk.
// The windows themselves are the real ones; only the hand that closes them is the test's.
// main() creates one when VELKARO_ANSWER_MODALS is "accept" or "reject".
class ModalAnswers final : public QObject {
public:
    enum class Answer { Accept, Reject };

    ModalAnswers(Answer answer, std::FILE* log);

private:
    void look();

    Answer answer_;
    std::FILE* log_;
    QTimer timer_;
    QPointer<QWidget> answered_;
};
