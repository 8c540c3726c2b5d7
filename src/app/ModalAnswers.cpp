#include "app/ModalAnswers.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>

ModalAnswers::ModalAnswers(Answer answer, std::FILE* log) : answer_(answer), log_(log) {
    timer_.setInterval(20);
    connect(&timer_, &QTimer::timeout, this, &ModalAnswers::look);
    timer_.start();
}

void ModalAnswers::look() {
    QWidget* window = QApplication::activeModalWidget();
    if (window == nullptr || !window->isVisible() || window == answered_)
        return;
    answered_ = window;
    QString text;
    if (const auto* box = qobject_cast<QMessageBox*>(window))
        text = box->text();
    QString line =
        QStringLiteral("modal\t%1\t%2\t%3")
            .arg(QString::fromLatin1(window->metaObject()->className()), window->windowTitle(), text);
    line.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    std::fprintf(log_, "%s\n", line.toUtf8().constData());
    std::fflush(log_);
    if (auto* dialog = qobject_cast<QDialog*>(window)) {
        if (answer_ == Answer::Accept)
            dialog->accept();
        else
            dialog->reject();
    } else {
        window->close();
    }
}
