#pragma once

namespace velkaro::report {

// Where a preparation reports its progress and learns that the user wants it to stop. The
// engine never shows anything itself; the preview's progress window ("Preparando página %d",
// Cancelar) implements this and keeps the event loop served inside pageStarted().
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    // A page was started; pageNumber counts from 1 within the pass, finalPass is false for the
    // counting pass of a two-pass preparation.
    virtual void pageStarted(int pageNumber, bool finalPass) = 0;
    // Asked between bands; true ends the preparation, which keeps the pages made so far.
    [[nodiscard]] virtual bool cancelRequested() = 0;
    // Called now and then while a long step runs between pages (a script handler that loops), so
    // that a window stays painted and its Cancelar can be clicked.
    virtual void keepResponsive() {}
};

} // namespace velkaro::report
