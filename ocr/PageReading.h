#pragma once

// Recognition of every page of a file, one engine reading after the other,
// all within one wait so the window reads them as one command.
#include "image/Picture.h"
#include "ocr/EngineBinding.h"
#include "ocr/EngineContract.h"
#include "ocr/OcrCommand.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qm::ocr {

// The pages to read. page() is asked on the thread the engine reads on.
class PageSource {
public:
    virtual ~PageSource() = default;
    virtual int pageCount() const = 0;
    // Page `index` (from 0). Throws qm::Error naming the file and the page
    // when it cannot be read.
    virtual Picture page(int index) = 0;
};

// The pages of a picture file; the page already shown is taken as shown
// (with the user's edits) rather than read again.
class FilePages final : public PageSource {
public:
    FilePages(std::string fileName, int pageCount, int shownIndex = -1,
              std::optional<Picture> shown = std::nullopt);
    int pageCount() const override { return count_; }
    Picture page(int index) override;

private:
    std::string file_;
    int count_;
    int shownIndex_;
    std::optional<Picture> shown_;
};

// One recognised page, handed on while the engine's result is held.
struct RecognizedPage {
    int index = 0;
    const Picture& picture;         // the page as read, before the hand-over
    const char16_t* text = nullptr; // the engine's text, never null
    iev::RecognizedText& result;    // for the optional words interface
};

// Prepares the recognizer once, then reads each page whole, in order, and
// passes it to `onPage`, on the thread `wait` reads on. `wait` (blocking when
// null) is told which page is read for its progress; a stop asked for through
// it ends the reading with AbortError before the next page. Throws like
// runOcrCommand, and what the source or `onPage` throw; the cursor is back
// to the default however it ends.
void readPages(const EngineBinding& binding, iev::TIEVisionOCR* recognizer, PageSource& pages,
               BusyCursor& cursor, RecognitionWait* wait,
               const std::function<void(const RecognizedPage&)>& onPage);

// The pane text of several pages: a form feed on a line of its own between
// them, so saved text keeps the page breaks and the pane shows them.
QString joinPages(const std::vector<QString>& pages, QStringView lineBreak);

} // namespace qm::ocr
