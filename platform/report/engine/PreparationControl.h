#pragma once

#include "report/engine/ProgressSink.h"
#include "report/language/Host.h"
#include "report/model/Variant.h"

#include <string_view>

namespace velkaro::report {

// What a running preparation lets the template's handlers read and do (the script's `Engine`
// object, `Report.Terminated`, report variables and system variables). Valid only between
// PreparationControlListener::preparationStarted() and preparationEnded(), and only from the
// engine's own events. Positions and sizes are in 1/96 inch; failures throw velkaro::Error.
class PreparationControl {
public:
    virtual ~PreparationControl() = default;

    [[nodiscard]] virtual bool finalPass() const = 0;
    // Where the next band goes, from the top-left corner of the page's printable area.
    [[nodiscard]] virtual double currentY() const = 0;
    [[nodiscard]] virtual double currentX() const = 0;
    virtual void setCurrentY(double y) = 0;
    // Height left above the page footer; the printable area's size.
    [[nodiscard]] virtual double freeSpace() const = 0;
    [[nodiscard]] virtual double pageHeight() const = 0;
    [[nodiscard]] virtual double pageWidth() const = 0;
    // Page of the whole report from 1; pages in all (the counting pass's figure, 0 in that pass).
    [[nodiscard]] virtual int64_t pageNumber() const = 0;
    [[nodiscard]] virtual int64_t totalPages() const = 0;

    virtual void newPage() = 0;
    virtual void newColumn() = 0;
    // Prints the band of that name here and now (a child band the flow does not print...).
    virtual void showBand(std::string_view bandName) = 0;
    // Ends the preparation after the event, keeping what was printed.
    virtual void stopReport() = 0;
    [[nodiscard]] virtual bool stopped() const = 0;

    // The report variables the preparation evaluates (Set, Get, Report.Variables[...]).
    [[nodiscard]] virtual Variant variable(std::string_view name) = 0;
    virtual void setVariable(std::string_view name, const Variant& value) = 0;
    [[nodiscard]] virtual SystemVariableSource& systemVariables() = 0;
    // Where the preparation reports progress and learns of Cancelar; nullptr for none.
    [[nodiscard]] virtual ProgressSink* progress() = 0;
};

// Told when each pass of a preparation starts and ends (a script's objects, which then answer
// `Engine` members from the running preparation).
class PreparationControlListener {
public:
    virtual ~PreparationControlListener() = default;
    virtual void preparationStarted(PreparationControl& control) = 0;
    virtual void preparationEnded() = 0;
};

} // namespace velkaro::report
