/*
 * Starts the built velkaro binary as a child process with a chosen environment and waits for it
 * within a time limit. It then turns what the program wrote to standard error into a ProgramRun.
 * Lines of four tab-separated fields that begin with modal become ModalWindow records, and the
 * other non-empty lines are kept in otherOutput. commandUrl builds the qlx3 address that the
 * program takes as its argument.
 */
#include "ProgramRunner.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace velkaro::testing {

ProgramRun runProgram(const QStringList& arguments, const char* answer, int timeoutMs) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With an answer, the offscreen platform is forced and the answer is passed on. Without one,
    // the display variables are removed, as on a machine without a screen.
    if (answer != nullptr) {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("VELKARO_ANSWER_MODALS"), QString::fromLatin1(answer));
    } else {
        for (const char* name : {"QT_QPA_PLATFORM", "VELKARO_ANSWER_MODALS", "DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(QString::fromLatin1(name));
    }
    process.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    process.start(QStringLiteral(VELKARO_BINARY_DIR "/velkaro"), arguments);
    ProgramRun run;
    // If the binary never starts, a default run comes back, with finished false and exit code -1.
    if (!process.waitForStarted(10000))
        return run;
    run.finished = process.waitForFinished(timeoutMs);
    run.seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    if (!run.finished) {
        process.kill();
        process.waitForFinished(5000);
        return run;
    }
    // A crash gives -1 rather than whatever exit code Qt reports.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    const QStringList lines = QString::fromUtf8(process.readAllStandardError()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QStringList parts = line.split(QLatin1Char('\t'));
        // A modal line whose text holds a tab splits into more than four parts, so it lands in
        // otherOutput instead.
        if (parts.size() == 4 && parts[0] == QLatin1String("modal"))
            run.modals.push_back({parts[1].toStdString(), parts[2].toStdString(), parts[3].toStdString()});
        else if (!line.isEmpty())
            run.otherOutput += line.toStdString() + "\n";
    }
    return run;
}

std::string commandUrl(const LoopbackHttpServer& server, const std::string& pathAndQuery) {
    return "qlx3://127.0.0.1:" + std::to_string(server.port()) + pathAndQuery;
}

} // namespace velkaro::testing
