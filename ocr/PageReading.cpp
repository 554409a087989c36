/*
 * Reads the pages of a file through the engine, one after another. FilePages supplies each page,
 * taking the shown page from memory and loading the rest with loadPictureFile. readPages checks
 * for a recognizer and an engine, prepares the recognizer once, and runs the whole loop inside one
 * RecognitionWait call, handing each result to onPage while the engine's text is still held.
 * joinPages joins the pages' texts with form feeds between them.
 */
#include "ocr/PageReading.h"

#include "base/Error.h"
#include "image/formats/LoadOperation.h"
#include "ocr/HandOver.h"

#include <utility>

namespace qm::ocr {

namespace {

[[noreturn]] void pageUnreadable(const std::string& file, int index, const std::string& reason) {
    // Pages are counted from 1 in the message, so index 0 is reported as page 1.
    std::string message =
        "Page " + std::to_string(index + 1) + " of \"" + fullPath(file) + "\" could not be read";
    const std::string tail = trimMessageTail(reason);
    if (!tail.empty())
        message += ". " + tail;
    throw Error(message);
}

} // namespace

FilePages::FilePages(std::string fileName, int pageCount, int shownIndex,
                     std::optional<Picture> shown)
    : file_(std::move(fileName)), count_(pageCount), shownIndex_(shownIndex),
      shown_(std::move(shown)) {}

Picture FilePages::page(int index) {
    // With the default shownIndex of -1 no index matches, so every page is loaded from the file.
    if (index == shownIndex_ && shown_)
        return *shown_;
    LoadOutcome outcome;
    try {
        outcome = loadPictureFile(file_, index);
    } catch (const Error& e) {
        pageUnreadable(file_, index, e.what());
    }
    // A damaged page that yields part of a picture is read as Open shows it.
    if (!outcome.picture || outcome.picture->width() <= 0 || outcome.picture->height() <= 0)
        pageUnreadable(file_, index, outcome.reason);
    return std::move(*outcome.picture);
}

void readPages(const EngineBinding& binding, iev::TIEVisionOCR* recognizer, PageSource& pages,
               BusyCursor& cursor, RecognitionWait* wait,
               const std::function<void(const RecognizedPage&)>& onPage) {
    // Done before the busy cursor shows, so a missing recognizer or engine fails without it.
    iev::EngineLibrary* library = &readingLibrary(binding, recognizer);

    CursorBack cursorBack(cursor);
    PrepareRecognizer(binding, *recognizer);

    const int count = pages.pageCount();
    BlockingWait blocking;
    RecognitionWait& waiter = wait ? *wait : blocking;
    // Told before the wait starts, so the progress shows the first page before it is loaded.
    waiter.setPage(0, count);
    waiter.wait(*recognizer, [&] {
        for (int index = 0; index < count; ++index) {
            if (waiter.stopRequested())
                throw AbortError();
            waiter.setPage(index, count);
            const Picture page = pages.page(index);
            Picture picture = page; // the hand-over may convert it in place
            // Released in this order: the engine image before the text.
            iev::ComPtr<iev::RecognizedText> text;
            iev::ComPtr<iev::EngineImage> image;
            bool changed = false;
            const std::optional<HandOverRecord> record = prepareHandOver(picture, changed);
            if (record)
                binding.check(library->CreateEngineImage(
                    record->width, record->height, record->sampleType, record->channels,
                    record->rowStride, record->pixels, record->reserved, image.put()));
            if (image)
                tellResolution(*image.get(), picture);
            binding.check(recognizer->Recognize(
                image.get(), recognitionRect(false, {}, picture.width(), picture.height()), 0,
                text.put()));
            if (waiter.stopRequested())
                throw AbortError();
            const char16_t* utf16 = nullptr;
            binding.check(text->GetText(0, &utf16));
            // onPage gets the page untouched, not the converted copy; a null engine text becomes
            // an empty string.
            onPage({index, page, utf16 ? utf16 : u"", *text.get()});
        }
    });
}

QString joinPages(const std::vector<QString>& pages, QStringView lineBreak) {
    QString joined;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) {
            // Example: "A" and "B" with "\n" give "A\n\f\nB"; an empty first page gives "\f\nB".
            if (!joined.isEmpty() && !joined.endsWith(lineBreak))
                joined += lineBreak;
            joined += QChar(u'\f');
            joined += lineBreak;
        }
        joined += pages[i];
    }
    return joined;
}

} // namespace qm::ocr
