/*
 * Checks that while a ModalAnswers object lives, modal windows are answered without a user, and
 * each one is written to the given file as one tab-separated line: the word modal, the class name,
 * the caption and the text.
 */
#include "app/ModalAnswers.h"
#include "app/MessageBoxes.h"

#include <QDialog>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string contents(std::FILE* file) {
    // The writes left the file position at the end, so the file is rewound before it is read.
    std::rewind(file);
    std::string text;
    char buffer[512];
    while (const size_t count = std::fread(buffer, 1, sizeof buffer, file))
        text.append(buffer, count);
    return text;
}

} // namespace

TEST(ModalAnswers, BoxesAreLoggedOnOneLineAndClosed) {
    std::FILE* log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    {
        const ModalAnswers answers(ModalAnswers::Answer::Accept, log);
        systemMessageBoxes()(MessageIcon::Error, QStringLiteral("factura"),
                             QStringLiteral("Ha ocurrido el siguiente error:\nMemo1: «x»"));
    }
    // The newline inside the box's text is logged as a backslash and an n, which keeps each window
    // on one line.
    EXPECT_EQ(contents(log), "modal\tQMessageBox\tfactura\tHa ocurrido el siguiente error:\\nMemo1: «x»\n");
    std::fclose(log);
}

TEST(ModalAnswers, DialogsGetTheChosenAnswer) {
    for (const auto answer : {ModalAnswers::Answer::Accept, ModalAnswers::Answer::Reject}) {
        std::FILE* log = std::tmpfile();
        ASSERT_NE(log, nullptr);
        const ModalAnswers answers(answer, log);
        QDialog dialog;
        dialog.setWindowTitle(QStringLiteral("Imprimir"));
        const int result = dialog.exec();
        EXPECT_EQ(result, answer == ModalAnswers::Answer::Accept ? QDialog::Accepted : QDialog::Rejected);
        // A QDialog has no text of its own, so the last field is empty and the line ends right
        // after the third tab.
        EXPECT_EQ(contents(log), "modal\tQDialog\tImprimir\t\n");
        std::fclose(log);
    }
}
