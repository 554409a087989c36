/*
 * Builds a searchable PDF of every page of one file. runOrdered loads pages on the calling thread,
 * gets their words on a worker's engine, and adds them to the writer in page order. A page that
 * cannot be loaded stops the run, and no file is written. recognizeWords hands one whole picture
 * to the engine and reads back positioned words.
 */
#include "cli/OcrPdf.h"
#include "cli/OrderedRun.h"
#include "cli/Progress.h"

#include "base/Error.h"
#include "image/Convert.h"
#include "image/formats/LoadOperation.h"
#include "image/pdf/SearchablePdf.h"
#include "ocr/EngineBinding.h"
#include "ocr/HandOver.h"
#include "ocr/OcrCommand.h"
#include "text/LocalFileSystem.h"

#include <QString>

#include <optional>
#include <ostream>

namespace qm::cli {

namespace {

// The words of one whole picture, from the engine's optional words interface;
// none when the plug-in does not offer it.
std::vector<pdf::PageWord> recognizeWords(const EngineBinding& binding,
                                          iev::TIEVisionOCR& recognizer, Picture picture) {
    iev::ComPtr<iev::RecognizedText> text;
    iev::ComPtr<iev::EngineImage> image;
    // Prepares the recognizer before each page's hand-over.
    ocr::PrepareRecognizer(binding, recognizer);
    bool changed = false;
    const std::optional<ocr::HandOverRecord> record = ocr::prepareHandOver(picture, changed);
    // A picture that prepareHandOver cannot hand over gives no words; its page is still added as a
    // bare picture.
    if (!record)
        return {};
    binding.check(binding.library()->CreateEngineImage(
        record->width, record->height, record->sampleType, record->channels, record->rowStride,
        record->pixels, record->reserved, image.put()));
    iev::ComPtr<iev::EngineImageResolution> resolution;
    // The resolution interface is optional. The picture's DPI reaches the engine only when the
    // image offers it.
    if (!iev::failed(image->QueryInterface(iev::kIidEngineImageResolution,
                                           reinterpret_cast<void**>(resolution.put()))) &&
        resolution)
        binding.check(resolution->SetResolution(picture.dpiX, picture.dpiY));
    // The rectangle spans the whole picture, since every page is read in full.
    binding.check(recognizer.Recognize(image.get(), {0, 0, picture.width(), picture.height()}, 0,
                                       text.put()));
    iev::ComPtr<iev::RecognizedWords> words;
    // Without the words interface, the page gets no invisible text.
    if (iev::failed(text->QueryInterface(iev::kIidRecognizedWords,
                                         reinterpret_cast<void**>(words.put()))) ||
        !words)
        return {};
    std::int32_t count = 0;
    binding.check(words->GetWordCount(&count));
    std::vector<pdf::PageWord> out;
    for (std::int32_t i = 0; i < count; ++i) {
        iev::RecognizedWord w{};
        binding.check(words->GetWord(i, &w));
        // Words the engine returns without text are skipped.
        if (w.text)
            out.push_back({std::u16string(w.text), w.left, w.top, w.right, w.bottom, w.line});
    }
    return out;
}

} // namespace

int writeSearchablePdf(const std::string& file, int pages, const std::string& out,
                       EngineSet& engines, int workers, const Streams& io) {
    struct Page {
        std::optional<Picture> picture;
        std::vector<pdf::PageWord> words;
    };
    pdf::SearchablePdfWriter writer;
    Progress progress(io.err, io.errIsTerminal, "page", pages);
    bool complete = true;
    progress.show(1);
    runOrdered(
        pages, workers,
        [&](int page) {
            // Runs on the calling thread. A failed load leaves picture empty, which deliver turns
            // into an error.
            Page p;
            p.picture = loadPictureFile(file, page).picture;
            return p;
        },
        [&](int w, Page&& p) {
            // A page without a picture skips recognition and still reaches deliver, so the error
            // appears at its turn.
            if (p.picture) {
                EngineSet::Engine& engine = engines.engine(w);
                p.words = recognizeWords(*engine.binding, *engine.recognizer.get(), *p.picture);
            }
            return std::move(p);
        },
        [&](int page, Page&& p) {
            if (!p.picture) {
                progress.clear();
                io.err << "Page " << page + 1 << " of \"" << fullPath(file)
                       << "\" could not be read\n";
                // Returning false stops runOrdered, so later pages are neither recognised nor
                // added.
                return complete = false;
            }
            writer.addPage(*p.picture, p.words);
            // Shows the next page's 1-based number: after page 0, it shows 2.
            progress.show(page + 2);
            return true;
        });
    progress.clear();
    if (!complete)
        return kFailed;
    // The bytes are produced only after every page has been added. An incomplete run never reaches
    // this point, so an existing OUT is left as it was.
    const std::string bytes = writer.finish();
    text::LocalFileSystem files;
    files.writeFile(QString::fromLocal8Bit(out),
                    QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    return kOk;
}

} // namespace qm::cli
