#include "ocr/OcrCommand.h"

#include "ocr/HandOver.h"
#include "ocr/UnsureWords.h"

namespace qm::ocr {

// The hand-over record has no room for the resolution; a plug-in that takes
// it reads faxes and small type better, one that does not assumes 300 dpi.
// A refusal changes nothing, so its status is not an error.
void tellResolution(iev::EngineImage& image, const Picture& picture) {
    iev::ComPtr<iev::EngineImageResolution> resolution;
    if (image.QueryInterface(iev::kIidEngineImageResolution,
                             reinterpret_cast<void**>(resolution.put())) == iev::kOk &&
        resolution)
        (void)resolution->SetResolution(picture.dpiX, picture.dpiY);
}

iev::EngineRect recognitionRect(bool hasSelection, const PixelRect& selection, int pictureWidth,
                                int pictureHeight) {
    if (hasSelection)
        return {selection.left, selection.top, selection.right - selection.left + 1,
                selection.bottom - selection.top + 1};
    return {0, 0, pictureWidth, pictureHeight};
}

void PrepareRecognizer(const EngineBinding& binding, iev::TIEVisionOCR& recognizer) {
    binding.check(recognizer.PrepareStepA(0, 0));
    binding.check(recognizer.PrepareStepB(0, 0));
}

iev::EngineLibrary& readingLibrary(const EngineBinding& binding,
                                   const iev::TIEVisionOCR* recognizer) {
    if (!recognizer)
        throw Error("Recognition is not available: the recognizer could not be created when "
                    "Quillmoor started");
    iev::EngineLibrary* library = binding.library();
    if (!library)
        throw Error("Recognition is not available: the recognition engine is not loaded");
    return *library;
}

void runOcrCommand(const EngineBinding& binding, iev::TIEVisionOCR* recognizer, PictureDoc& doc,
                   text::TextPane& pane, BusyCursor& cursor, const PaneTextRules& rules,
                   RecognitionWait* wait) {
    iev::EngineLibrary* library = &readingLibrary(binding, recognizer);

    // Declared in this order so that leaving the scope restores the cursor,
    // then releases the engine image, then the text.
    iev::ComPtr<iev::RecognizedText> text;
    iev::ComPtr<iev::EngineImage> image;
    CursorBack cursorBack(cursor);

    PrepareRecognizer(binding, *recognizer);

    Picture& picture = doc.pictureForEdit();
    const iev::EngineRect rect =
        recognitionRect(doc.hasSelection(), doc.selection(), picture.width(), picture.height());

    bool changed = false;
    const std::optional<HandOverRecord> record = prepareHandOver(picture, changed);
    if (changed)
        doc.pictureEdited();
    if (record)
        binding.check(library->CreateEngineImage(record->width, record->height, record->sampleType,
                                                 record->channels, record->rowStride,
                                                 record->pixels, record->reserved, image.put()));
    if (image)
        tellResolution(*image.get(), picture);

    BlockingWait blocking;
    (wait ? *wait : blocking).wait(*recognizer, [&] {
        binding.check(recognizer->Recognize(image.get(), rect, 0, text.put()));
    });

    const char16_t* utf16 = nullptr;
    binding.check(text->GetText(0, &utf16));

    const QString paneText = text::paneTextFromEngine(utf16, *rules.codec, rules.lineBreak);
    if (paneText != pane.text())
        pane.setText(paneText);
    // An optional extra: words the engine was unsure of, marked in the pane.
    pane.markUnsure(unsureRanges(utf16, recognizedWords(*text.get()), rules.lineBreak));
}

} // namespace qm::ocr
