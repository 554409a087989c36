// `ocr`: the application's recognition path without a window: the same load,
// the same hand-over and the same engine calls, for one page or many.
#include "cli/OcrCommand.h"
#include "cli/EngineSet.h"
#include "cli/OcrOptions.h"
#include "cli/OcrPdf.h"
#include "cli/OrderedRun.h"
#include "cli/Progress.h"

#include "base/Error.h"
#include "image/Convert.h"
#include "image/formats/LoadOperation.h"
#include "ocr/OcrCommand.h"

#include <chrono>
#include <optional>
#include <ostream>
#include <vector>

namespace qm::cli {

const std::string_view kOcrHelp =
    "Recognises page N (0 = first, the default) of each FILE as the application's\n"
    "OCR command does: the picture is loaded the same way (a black-and-white picture\n"
    "becomes 24-bit, as on opening it), handed to the engine plug-in beside this\n"
    "program, and read as English. The text goes to standard output in UTF-8 with\n"
    "LF line breaks.\n"
    "  --all-pages     read every page (or frame) of each FILE, in order; a form\n"
    "                  feed (\\f) separates one page's text from the next\n"
    "  --lang CODES    read in these languages instead: Tesseract's codes, several\n"
    "                  joined by '+' (deu, deu+eng); the installed ones are those\n"
    "                  with a CODE.traineddata beside the plug-in or the system's\n"
    "  --rect X,Y,W,H  recognise only this rectangle (columns X.., rows Y..), as a\n"
    "                  selection on the picture does\n"
    "  -j N            read N pages or files at once, each on its own engine\n"
    "                  instance using one core's share; the output keeps the input\n"
    "                  order. Default: one per core; at most 16, as each instance\n"
    "                  holds its own copy of the language model (about 30 MB for\n"
    "                  English). With -j 1 one page at a time may use every core\n"
    "  --timings       report on standard error how long each stage took (summed\n"
    "                  over pages and engine instances)\n"
    "  --pdf OUT.pdf   recognise every page of FILE instead and write them into one\n"
    "                  searchable PDF: each page's picture with its words laid\n"
    "                  invisibly over it, so viewers can search and select them;\n"
    "                  one FILE only\n"
    "With several FILEs each file's text follows a line \"==> FILE <==\", and a blank\n"
    "line comes before each such line but the first. A file that cannot be read gets\n"
    "its error on stderr and no header; the others are still read. While pages are\n"
    "read, standard error shows \"page I/N\" (or \"file I/N\") when it is a terminal.\n"
    "Exit status 1, with the errors on stderr, when a file or page cannot be read,\n"
    "the plug-in is missing or the engine fails.\n";

namespace {

class TextSink : public text::TextPane {
public:
    QString text() const override { return text_; }
    void setText(const QString& t) override { text_ = t; }
    void selectAll() override {}
    void copySelection() override {}
    QString text_;
};

class NoCursor : public ocr::BusyCursor {
public:
    void showBusy() override {}
    void showDefault() override {}
};

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// One page to read: which file, which page, and where it stands in its file.
struct Job {
    int file = 0;
    int page = 0;
    bool firstOfFile = true;
    bool manyPages = false; // its file is read with several pages
};

// A loaded page on its way to an engine, or the reason it is not.
struct Loaded {
    std::optional<Picture> picture;
    std::string error;
};

// A read page, or the reason it was not read.
struct Read {
    std::string text; // UTF-8
    std::string error;
    bool errorNamesFile = true; // a load error does; an engine's does not
};

std::string pageName(const std::string& file, const Job& job) {
    return job.manyPages ? "Page " + std::to_string(job.page + 1) + " of \"" + fullPath(file) + "\""
                         : "\"" + fullPath(file) + "\"";
}

std::string readPage(EngineSet::Engine& engine, Picture picture, std::optional<PixelRect> rect) {
    const auto t = Clock::now();
    // A black-and-white page goes over as it is: the window widens it to 24 bits
    // on opening, and the engine narrows that back to the same bits.
    PictureDoc doc;
    doc.setPicture(std::move(picture));
    if (rect) {
        // Said here: the document would quietly trim it to the page.
        const Picture& p = doc.picture();
        if (rect->clampedTo(p.width(), p.height()) != *rect)
            throw Error("The rectangle " + std::to_string(rect->left) + "," +
                        std::to_string(rect->top) + "," + std::to_string(rect->width()) + "," +
                        std::to_string(rect->height()) + " does not lie inside the " +
                        std::to_string(p.width()) + " x " + std::to_string(p.height()) + " page");
        doc.setSelection(*rect);
    }
    TextSink sink;
    NoCursor cursor;
    ocr::runOcrCommand(*engine.binding, engine.recognizer.get(), doc, sink, cursor,
                       {&text::systemCodec(), text::kLineBreakLf});
    engine.recognitionMs += msSince(t);
    const QByteArray utf8 = sink.text_.toUtf8();
    return std::string(utf8.constData(), std::size_t(utf8.size()));
}

// Writes the pages' texts in order: a header per file when there are
// several, form feeds between one file's pages. A file shows up (header and
// all its pages' places) only once one of its pages was read.
class TextOutput {
public:
    TextOutput(const Streams& io, const std::vector<std::string>& files)
        : io_(io), files_(files), shown_(files.size(), false), breaks_(files.size(), 0) {}

    // False once standard output cannot be written any more.
    bool page(const Job& job, const Read& read) {
        const std::size_t f = std::size_t(job.file);
        if (!job.firstOfFile)
            ++breaks_[f];
        if (!read.error.empty())
            failed_ = true;
        if (read.error.empty() && !shown_[f]) {
            if (files_.size() > 1) {
                if (anyShown_)
                    io_.out << (endsLine_ ? "\n" : "\n\n");
                io_.out << "==> " << files_[f] << " <==\n";
                endsLine_ = true;
            }
            shown_[f] = anyShown_ = true;
        }
        if (!shown_[f])
            return true;
        io_.out << std::string(std::size_t(breaks_[f]), '\f') << read.text;
        if (breaks_[f] > 0 || !read.text.empty())
            endsLine_ = !read.text.empty() && read.text.back() == '\n';
        breaks_[f] = 0;
        io_.out.flush();
        return io_.out.good();
    }
    bool failed() const { return failed_; }

private:
    const Streams& io_;
    const std::vector<std::string>& files_;
    std::vector<bool> shown_;
    std::vector<int> breaks_; // form feeds owed before the file's next text
    bool anyShown_ = false, endsLine_ = true, failed_ = false;
};

} // namespace

int runOcr(std::span<const std::string> args, const Streams& io) {
    OcrOptions o;
    if (!parseOcrArgs(args, o, io))
        return kUsage;

    std::vector<Job> jobs;
    if (!o.pdfOut) {
        for (int f = 0; f < int(o.files.size()); ++f) {
            const std::string& file = o.files[std::size_t(f)];
            // A file that cannot be counted still gets one page, whose load names the fault.
            const int pages = o.allPages ? std::max(1, countPictureFilePages(file)) : 1;
            for (int p = 0; p < pages; ++p)
                jobs.push_back({f, o.allPages ? p : o.page.value_or(0), p == 0, pages > 1});
        }
    }
    const int pdfPages = o.pdfOut ? std::max(1, countPictureFilePages(o.files[0])) : 0;
    const int workers = std::min(o.jobs, o.pdfOut ? pdfPages : int(jobs.size()));

    // Before any recognizer is made: each loads as many pool instances as it may use.
    shareCoresBetween(workers);
    EngineSet engines(workers, o.language);
    if (!engines.available()) {
        io.err << "The recognition engine plug-in " << EngineBinding::pluginFileName()
               << " could not be loaded: " << engines.problem() << "\n";
        return kFailed;
    }
    if (o.pdfOut)
        return writeSearchablePdf(o.files[0], pdfPages, *o.pdfOut, engines, workers, io);

    Progress progress(io.err, io.errIsTerminal, o.allPages ? "page" : "file", int(jobs.size()));
    TextOutput output(io, o.files);
    double pictureMs = 0;
    progress.show(1);
    runOrdered(
        int(jobs.size()), workers,
        [&](int i) {
            const Job& job = jobs[std::size_t(i)];
            const std::string& file = o.files[std::size_t(job.file)];
            const auto t = Clock::now();
            Loaded loaded;
            try {
                LoadOutcome outcome = loadPictureFile(file, job.page);
                if (outcome.picture)
                    loaded.picture = std::move(*outcome.picture);
                else if (job.manyPages)
                    loaded.error = pageName(file, job) + " could not be read";
                else
                    loaded.error = "No picture could be read from \"" + fullPath(file) + "\"";
            } catch (const std::exception& e) {
                loaded.error = e.what();
            }
            pictureMs += msSince(t);
            return loaded;
        },
        [&](int w, Loaded&& loaded) {
            Read read;
            if (!loaded.picture) {
                read.error = std::move(loaded.error);
                return read;
            }
            try {
                read.text = readPage(engines.engine(w), std::move(*loaded.picture), o.rect);
            } catch (const std::exception& e) {
                // One file's fault stops neither the others nor its other pages.
                if (jobs.size() == 1)
                    throw;
                read.error = e.what();
                read.errorNamesFile = false;
            }
            return read;
        },
        [&](int i, Read&& read) {
            const Job& job = jobs[std::size_t(i)];
            if (!read.error.empty()) {
                progress.clear();
                io.err << (read.errorNamesFile
                               ? read.error
                               : pageName(o.files[std::size_t(job.file)], job) + ": " + read.error)
                       << "\n";
            }
            if (!output.page(job, read))
                return false; // the rest would go nowhere
            if (i + 1 < int(jobs.size()))
                progress.show(i + 2);
            return true;
        });
    progress.clear();
    if (!io.out.good()) {
        io.err << "The text could not be written to standard output\n";
        return kFailed;
    }

    if (o.timings) {
        double recognizerMs = 0, recognitionMs = 0;
        for (const auto& e : engines.engines())
            recognizerMs += e->recognizerMs, recognitionMs += e->recognitionMs;
        io.err << "plug-in " << engines.pluginMs() << " ms, recognizer " << recognizerMs
               << " ms, picture " << pictureMs << " ms, recognition " << recognitionMs << " ms\n";
    }
    return output.failed() ? kFailed : kOk;
}

} // namespace qm::cli
