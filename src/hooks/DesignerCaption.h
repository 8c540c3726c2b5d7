#pragma once

#include "http/HttpClient.h"
#include "report/model/Report.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

// Timer2's work: keeps the designer window's caption at "Editor - " + the application title and
// the report's file name equal to that title. A tick that finds the caption right changes
// nothing; with no designer open every tick sets the file name (the empty caption never matches).
class DesignerCaption {
public:
    using Title = std::function<QString()>;

    // Both are the form's and must outlive this.
    DesignerCaption(velkaro::report::Report& frxReport1, Title applicationTitle);

    // The designer window while it is open; nullptr (or a window that was destroyed) for none.
    void setDesignerWindow(QWidget* window) { designerWindow_ = window; }

    void Timer2Timer();

    // "Editor - " + title, blank included even for an empty title.
    [[nodiscard]] static QString wantedCaption(const QString& applicationTitle);

private:
    velkaro::report::Report& frxReport1;
    Title applicationTitle_;
    QPointer<QWidget> designerWindow_;
};

// IdHTTP1's work handler: lets the application handle its pending events (timers, painting,
// input) whenever the client has moved data, during every transfer.
void IdHTTP1Work(velkaro::http::TransferDirection AWorkMode, std::int64_t AWorkCount);
