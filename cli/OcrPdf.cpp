#include "cli/OcrPdf.h"

#include "base/Error.h"
#include "image/Convert.h"
#include "image/formats/LoadOperation.h"
#include "image/pdf/SearchablePdf.h"
#include "ocr/EngineBinding.h"
#include "ocr/HandOver.h"
#include "ocr/OcrCommand.h"
#include "text/LocalFileSystem.h"

#include <QString>

#include <ostream>

namespace qm::cli {

namespace {

// The words of one whole picture, from the engine's optional words interface;
// none when the plug-in does not offer it.
std::vector<pdf::PageWord> recognizeWords(const EngineBinding& binding,
                                          iev::TIEVisionOCR& recognizer, Picture picture) {
    iev::ComPtr<iev::RecognizedText> text;
    iev::ComPtr<iev::EngineImage> image;
    ocr::PrepareRecognizer(binding, recognizer);
    if (picture.kind() == PixelKind::Bw1) // recognised as the plain ocr command reads it
        picture = toRgb24(picture);
    bool changed = false;
    const std::optional<ocr::HandOverRecord> record = ocr::prepareHandOver(picture, changed);
    if (!record)
        return {};
    binding.check(binding.library()->CreateEngineImage(
        record->width, record->height, record->sampleType, record->channels, record->rowStride,
        record->pixels, record->reserved, image.put()));
    iev::ComPtr<iev::EngineImageResolution> resolution;
    if (!iev::failed(image->QueryInterface(iev::kIidEngineImageResolution,
                                           reinterpret_cast<void**>(resolution.put()))) &&
        resolution)
        binding.check(resolution->SetResolution(picture.dpiX, picture.dpiY));
    binding.check(recognizer.Recognize(image.get(), {0, 0, picture.width(), picture.height()}, 0,
                                       text.put()));
    iev::ComPtr<iev::RecognizedWords> words;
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
        if (w.text)
            out.push_back({std::u16string(w.text), w.left, w.top, w.right, w.bottom, w.line});
    }
    return out;
}

} // namespace

int writeSearchablePdf(const std::string& file, const std::string& out,
                       const EngineBinding& binding, iev::TIEVisionOCR& recognizer,
                       const Streams& io) {
    const int pages = std::max(1, countPictureFilePages(file));
    pdf::SearchablePdfWriter writer;
    for (int page = 0; page < pages; ++page) {
        LoadOutcome outcome = loadPictureFile(file, page);
        if (!outcome.picture) {
            io.err << "Page " << page + 1 << " of \"" << fullPath(file) << "\" could not be read\n";
            return kFailed;
        }
        const Picture& picture = *outcome.picture;
        writer.addPage(picture, recognizeWords(binding, recognizer, picture));
    }
    const std::string bytes = writer.finish();
    text::LocalFileSystem files;
    files.writeFile(QString::fromLocal8Bit(out),
                    QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    return kOk;
}

} // namespace qm::cli
