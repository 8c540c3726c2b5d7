#pragma once

#include "report/engine/ProgressSink.h"

#include <QDialog>
#include <QString>

class QLabel;

namespace velkaro::report::preview {

// The small window of a long task: "Preparando página %d" or "Imprimiendo página %d" and a
// Cancelar button. It shows itself after a short delay, so quick tasks never flash it, and serves
// the event loop on every step so that the button answers.
class ProgressWindow final : public QDialog, public ProgressSink {
public:
    // `format` holds one %d for the page number.
    ProgressWindow(QWidget* parent, QString caption, QString format);

    void step(int pageNumber);
    [[nodiscard]] bool cancelled() const { return cancelled_; }

    void pageStarted(int pageNumber, bool finalPass) override;
    [[nodiscard]] bool cancelRequested() override;
    void keepResponsive() override;

protected:
    void reject() override;

private:
    QLabel* label_;
    QString format_;
    qint64 startedAt_;
    qint64 servedAt_ = 0;
    bool cancelled_ = false;
};

} // namespace velkaro::report::preview
