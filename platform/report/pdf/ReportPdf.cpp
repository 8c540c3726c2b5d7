/*
 * Drives the PDF export: worker threads build page contents concurrently through PagePipeline
 * while the calling thread adds them to PdfDocument strictly in page order, then finishes the
 * document and merges the warnings. The font lookup table is shared by all workers, and the
 * document's settings, permissions included, are applied before the first page is added.
 */
#include "report/pdf/ReportPdf.h"

#include "base/Error.h"
#include "report/pdf/FontFace.h"
#include "report/pdf/ItemWriting.h"
#include "report/pdf/TextWriting.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <optional>
#include <thread>

namespace velkaro::report::pdf {

namespace {

// Converts the prepared report's outline tree recursively, keeping each title, page index and top.
std::vector<OutlineNode> outlineOf(const std::vector<OutlineEntry>& entries) {
    std::vector<OutlineNode> nodes;
    nodes.reserve(entries.size());
    for (const OutlineEntry& entry : entries)
        nodes.push_back({entry.title, int(entry.page), entry.top, outlineOf(entry.children)});
    return nodes;
}

// Pages built by worker threads into a window of slots and handed over in page order, so that
// memory holds a few pages per thread, never the document.
class PagePipeline {
public:
    PagePipeline(const PreparedReport& report, FaceTable& faces, Compression compression, unsigned threads)
        : report_(report), faces_(faces), compression_(compression),
          window_(std::max<size_t>(4, size_t(threads) * 4)), slots_(window_) {
        for (unsigned i = 0; i < threads; ++i)
            workers_.emplace_back([this] { work(); });
    }
    // Stopping wakes workers waiting for room; a worker busy on a page finishes it, then sees the
    // flag and returns, and join waits for that.
    ~PagePipeline() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        for (std::thread& worker : workers_)
            worker.join();
    }
    PagePipeline(const PagePipeline&) = delete;
    PagePipeline& operator=(const PagePipeline&) = delete;

    // The next page in order; rethrows a worker's failure.
    FinishedPage next() {
        std::unique_lock lock(mutex_);
        // Page handedOut_ always sits in this slot, because workers only take indices below
        // handedOut_ + window_, so no two pending pages share a slot.
        Slot& slot = slots_[handedOut_ % window_];
        // A failure ends the wait even though the wanted page will never arrive.
        changed_.wait(lock, [&] { return slot.page.has_value() || failure_; });
        if (failure_)
            std::rethrow_exception(failure_);
        FinishedPage page = std::move(*slot.page);
        slot.page.reset();
        for (std::string& warning : slot.warnings)
            warnings_.push_back(std::move(warning));
        slot.warnings.clear();
        ++handedOut_;
        lock.unlock();
        // Handing a page out frees room in the window, so workers waiting for room are woken.
        changed_.notify_all();
        return page;
    }

    std::vector<std::string> takeWarnings() {
        const std::lock_guard lock(mutex_);
        return std::move(warnings_);
    }

private:
    struct Slot {
        std::optional<FinishedPage> page;
        std::vector<std::string> warnings;
    };

    void work() {
        for (;;) {
            size_t index = 0;
            {
                std::unique_lock lock(mutex_);
                // A worker waits for room in the window or for a reason to quit; the exit
                // conditions are checked again below because the wait also returns on room alone.
                changed_.wait(lock, [&] {
                    return stopping_ || failure_ || taken_ >= report_.pages.size() ||
                           taken_ < handedOut_ + window_;
                });
                if (stopping_ || failure_ || taken_ >= report_.pages.size())
                    return;
                index = taken_++;
            }
            try {
                const PreparedPage& prepared = report_.pages[index];
                PageContent content(prepared.paperWidth, prepared.paperHeight);
                std::vector<std::string> warnings;
                // The page is built outside the lock so workers run in parallel; only storing into
                // the slot is locked.
                writePageItems(content, report_, prepared, faces_, warnings);
                FinishedPage page = content.finish(compression_);
                {
                    const std::lock_guard lock(mutex_);
                    Slot& slot = slots_[index % window_];
                    slot.page = std::move(page);
                    slot.warnings = std::move(warnings);
                }
                changed_.notify_all();
            } catch (...) {
                {
                    const std::lock_guard lock(mutex_);
                    // Only the first exception is kept for next() to rethrow; later ones are
                    // dropped, and this worker stops.
                    if (!failure_)
                        failure_ = std::current_exception();
                }
                changed_.notify_all();
                return;
            }
        }
    }

    const PreparedReport& report_;
    FaceTable& faces_;
    Compression compression_;
    const size_t window_;
    std::vector<Slot> slots_;
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t taken_ = 0, handedOut_ = 0;
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::vector<std::string> warnings_;
};

} // namespace

std::vector<std::string> writePdf(const PreparedReport& report, const PdfOptions& options,
                                  std::ostream& out) {
    // Pages need the font library; a report without pages is written without one.
    if (!report.fonts && !report.pages.empty())
        throw Error("PDF: el informe preparado no tiene biblioteca de fuentes");
    PdfDocument document(out);
    const PreparedReportInformation& information = report.information;
    // The report's name is preferred as the title; author and subject from the options replace the
    // report's own only when non-empty.
    document.setInfo({information.name.empty() ? information.title : information.name,
                      options.author.empty() ? information.author : options.author,
                      options.subject.empty() ? information.subject : options.subject, options.creator,
                      options.producer});
    document.setViewerPreferences(options.viewer);
    // Permissions have to be set before any page is added, which holds here since none exists yet.
    document.setPermissions(options.permissions);
    document.setJpegQuality(options.quality);
    if (options.outline)
        document.setOutline(outlineOf(report.outline));

    std::vector<std::string> warnings;
    if (!report.pages.empty()) {
        FontFaces faces;
        FaceTable table(*report.fonts, faces);
        unsigned threads =
            options.threads ? options.threads : std::max(1u, std::thread::hardware_concurrency());
        // No more threads than pages; with pages present this stays at least one.
        threads = unsigned(std::min<size_t>(threads, report.pages.size()));
        PagePipeline pipeline(report, table, options.compression, threads);
        for (size_t i = 0; i < report.pages.size(); ++i) {
            document.addPage(pipeline.next());
            // The callback sees the number of pages written so far; cancelling unwinds, and the
            // pipeline's destructor stops and joins the workers.
            if (options.pageWritten && !options.pageWritten(i + 1))
                throw PdfWritingCancelled("Impresión cancelada");
        }
        // Page warnings come first, then the document's; their order is irrelevant because they
        // are sorted below.
        warnings = pipeline.takeWarnings();
        document.finish();
    } else {
        // A report without pages still gets a complete document with no pages.
        document.finish();
    }
    for (const std::string& warning : document.warnings())
        warnings.push_back(warning);
    // One note per kind of problem is enough for the user.
    std::sort(warnings.begin(), warnings.end());
    warnings.erase(std::unique(warnings.begin(), warnings.end()), warnings.end());
    return warnings;
}

} // namespace velkaro::report::pdf
