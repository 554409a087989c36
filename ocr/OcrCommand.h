#pragma once

#include "image/Geometry.h"
#include "image/Picture.h"
#include "image/PictureDoc.h"
#include "ocr/EngineBinding.h"
#include "ocr/EngineContract.h"
#include "text/Encoding.h"
#include "text/TextPane.h"

#include <QStringView>

#include <functional>

namespace qm::ocr {

// The application-wide cursor.
class BusyCursor {
public:
    virtual ~BusyCursor() = default;
    virtual void showBusy() = 0; // the hourglass, at once
    virtual void showDefault() = 0;
};

// Shows the busy cursor for its lifetime.
class CursorBack {
public:
    explicit CursorBack(BusyCursor& cursor) : cursor_(cursor) { cursor_.showBusy(); }
    ~CursorBack() { cursor_.showDefault(); }
    CursorBack(const CursorBack&) = delete;
    CursorBack& operator=(const CursorBack&) = delete;

private:
    BusyCursor& cursor_;
};

// Tells the engine image the picture's resolution when the plug-in takes it.
void tellResolution(iev::EngineImage& image, const Picture& picture);

// The area to recognise: the selection (inclusive corners), else the whole picture.
iev::EngineRect recognitionRect(bool hasSelection, const PixelRect& selection, int pictureWidth,
                                int pictureHeight);

// PrepareStepA(0, 0), then PrepareStepB(0, 0), each status checked.
void PrepareRecognizer(const EngineBinding& binding, iev::TIEVisionOCR& recognizer);

// The engine library a reading makes its images with; throws qm::Error when
// there is no recognizer or no engine to read with.
iev::EngineLibrary& readingLibrary(const EngineBinding& binding,
                                   const iev::TIEVisionOCR* recognizer);

// Text conversion and line break used for the pane.
struct PaneTextRules {
    const text::TextCodec8* codec = &text::systemCodec();
    QStringView lineBreak = text::kPlatformLineBreak;
};

// How the command waits for Recognize, its one long call.
class RecognitionWait {
public:
    virtual ~RecognitionWait() = default;
    // Runs `recognize` (the Recognize call and the check of its status, which
    // belong on one thread) and returns once it has ended, passing on what it
    // threw. `recognizer` may meanwhile be asked for its progress or to stop.
    virtual void wait(iev::TIEVisionOCR& recognizer, const std::function<void()>& recognize) = 0;
    // Whether a stop was asked for; safe from the reading thread.
    virtual bool stopRequested() const { return false; }
    // Which page of how many the next reading is, for the progress shown;
    // safe from the reading thread.
    virtual void setPage(int index, int count) {
        (void)index;
        (void)count;
    }
};

// Runs Recognize on the calling thread: the caller blocks until it ends.
class BlockingWait final : public RecognitionWait {
public:
    void wait(iev::TIEVisionOCR&, const std::function<void()>& recognize) override { recognize(); }
};

// One run of the OCR command: recognises the picture (or the selected part)
// and puts the text into the pane. Throws EngineError when an engine call
// fails, qm::Error when there is no recognizer; the pane then keeps its text.
// However it ends, the cursor is back to the default and the engine objects
// it made are released (the engine image first). `wait` (blocking when null)
// decides how Recognize is waited for; whatever it throws ends the command
// like a failing call.
void runOcrCommand(const EngineBinding& binding, iev::TIEVisionOCR* recognizer, PictureDoc& doc,
                   text::TextPane& pane, BusyCursor& cursor, const PaneTextRules& rules = {},
                   RecognitionWait* wait = nullptr);

} // namespace qm::ocr
