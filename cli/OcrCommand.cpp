// `ocr`: the application's recognition path without a window: the same load,
// the same hand-over and the same engine calls.
#include "cli/OcrCommand.h"
#include "cli/OcrPdf.h"

#include "image/Convert.h"
#include "image/formats/LoadOperation.h"
#include "ocr/EngineBinding.h"
#include "ocr/OcrCommand.h"

#include <charconv>
#include <chrono>
#include <optional>
#include <ostream>
#include <vector>

namespace qm::cli {

const std::string_view kOcrHelp =
    "Recognises page N (0 = first, the default) of FILE as the application's OCR\n"
    "command does: the picture is loaded the same way (a black-and-white picture\n"
    "becomes 24-bit, as on opening it), handed to the engine plug-in beside this\n"
    "program, and read as English. The text goes to standard output in UTF-8 with\n"
    "LF line breaks.\n"
    "  --lang CODES    read in these languages instead: Tesseract's codes, several\n"
    "                  joined by '+' (deu, deu+eng); the installed ones are those\n"
    "                  with a CODE.traineddata beside the plug-in or the system's\n"
    "  --rect X,Y,W,H  recognise only this rectangle (columns X.., rows Y..), as a\n"
    "                  selection on the picture does\n"
    "  --timings       report on standard error how long each stage took\n"
    "  --pdf OUT.pdf   recognise every page of FILE instead and write them into one\n"
    "                  searchable PDF: each page's picture with its words laid\n"
    "                  invisibly over it, so viewers can search and select them\n"
    "Exit status 1 with the error on stderr when the file cannot be read, the\n"
    "plug-in is missing or the engine fails.\n";

namespace {

class TextSink : public text::TextPane {
public:
    QString text() const override { return text_; }
    void setText(const QString& t) override { text_ = t; }
    void selectAll() override {}
    void copySelection() override {}
    QString text_;
};

class PictureHolder : public ocr::PictureSource {
public:
    PictureHolder(Picture p, std::optional<PixelRect> selection)
        : picture_(std::move(p)), selection_(selection) {}
    bool hasSelection() const override { return selection_.has_value(); }
    PixelRect selection() const override { return selection_.value_or(PixelRect{}); }
    Picture& picture() override { return picture_; }
    void pictureChanged() override {}

private:
    Picture picture_;
    std::optional<PixelRect> selection_;
};

class NoCursor : public ocr::BusyCursor {
public:
    void showBusy() override {}
    void showDefault() override {}
};

bool parseRect(const std::string& s, PixelRect& rect) {
    int v[4];
    const char* p = s.data();
    const char* end = s.data() + s.size();
    for (int i = 0; i < 4; ++i) {
        const auto [next, ec] = std::from_chars(p, end, v[i]);
        if (ec != std::errc())
            return false;
        p = next;
        if (i < 3) {
            if (p == end || *p != ',')
                return false;
            ++p;
        }
    }
    if (p != end || v[0] < 0 || v[1] < 0 || v[2] <= 0 || v[3] <= 0 || v[0] > INT32_MAX - v[2] ||
        v[1] > INT32_MAX - v[3])
        return false;
    rect = {v[0], v[1], v[0] + v[2] - 1, v[1] + v[3] - 1};
    return true;
}

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

} // namespace

int runOcr(std::span<const std::string> args, const Streams& io) {
    std::vector<std::string> rest;
    std::optional<PixelRect> rect;
    bool timings = false;
    std::string language = ":ENG";
    std::optional<std::string> pdfOut;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--pdf") {
            if (i + 1 >= args.size()) {
                io.err << "--pdf needs the name of the PDF file to write\n";
                return kUsage;
            }
            pdfOut = args[++i];
            continue;
        }
        if (args[i] == "--rect") {
            PixelRect r;
            if (i + 1 >= args.size() || !parseRect(args[i + 1], r)) {
                io.err << "--rect needs X,Y,W,H with X, Y of 0 or more and W, H of 1 or more\n";
                return kUsage;
            }
            rect = r;
            ++i;
        } else if (args[i] == "--lang") {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                io.err << "--lang needs language codes, e.g. deu or deu+eng\n";
                return kUsage;
            }
            language = args[++i];
        } else if (args[i] == "--timings") {
            timings = true;
        } else {
            rest.push_back(args[i]);
        }
    }
    PictureArgs a;
    if (!parsePictureArgs(rest, false, a, io))
        return kUsage;
    if (pdfOut && (rect || a.page != 0)) {
        io.err << "--pdf recognises every page: it takes no --page or --rect\n";
        return kUsage;
    }

    const auto start = Clock::now();
    EngineBinding binding;
    if (!binding.EngineAvailable()) {
        io.err << "The recognition engine plug-in " << EngineBinding::pluginFileName()
               << " could not be loaded: " << binding.loadProblem() << "\n";
        return kFailed;
    }
    const double loadMs = msSince(start);
    auto t = Clock::now();
    iev::ComPtr<iev::TIEVisionOCR> recognizer = binding.CreateRecognizer(language.c_str(), 0);
    const double recognizerMs = msSince(t);
    if (pdfOut) {
        const int status = writeSearchablePdf(a.file, *pdfOut, binding, *recognizer.get(), io);
        recognizer.reset(); // before the binding unloads the plug-in
        return status;
    }

    t = Clock::now();
    LoadOutcome outcome = loadPictureFile(a.file, a.page);
    if (!outcome.picture) {
        io.err << "No picture could be read from \"" << fullPath(a.file) << "\"\n";
        return kFailed;
    }
    Picture picture = std::move(*outcome.picture);
    if (picture.kind() == PixelKind::Bw1) // as opening the file in the application does
        picture = toRgb24(picture);
    const double pictureMs = msSince(t);

    t = Clock::now();
    PictureHolder view(std::move(picture), rect);
    TextSink sink;
    NoCursor cursor;
    ocr::runOcrCommand(binding, recognizer.get(), view, sink, cursor,
                       {&text::systemCodec(), text::kLineBreakLf});
    const double recognizeMs = msSince(t);

    const QByteArray utf8 = sink.text_.toUtf8();
    io.out.write(utf8.constData(), utf8.size());
    io.out.flush();
    if (timings)
        io.err << "plug-in " << loadMs << " ms, recognizer " << recognizerMs << " ms, picture "
               << pictureMs << " ms, recognition " << recognizeMs << " ms\n";
    recognizer.reset(); // before the binding unloads the plug-in
    return kOk;
}

} // namespace qm::cli
