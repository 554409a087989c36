#pragma once

#include "image/Picture.h"
#include "image/formats/FormatTable.h"

#include <QFileDialog>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QListWidget;
class QTimer;

namespace qm {

class PictureView;

// What the Open command asks of the open-picture dialog.
class PictureOpenPrompt {
public:
    struct Choice {
        QString fileName;  // full name of the chosen file
        int pageIndex = 0; // page or frame picked in the preview, 0 when none was
    };
    virtual ~PictureOpenPrompt() = default;
    // Shows the dialog; nothing when the user cancels.
    virtual std::optional<Choice> ask(QWidget* parent) = 0;
};

// The prompt the Open command uses: the dialog below unless a stand-in was set
// (tests). Passing null restores the dialog.
PictureOpenPrompt& pictureOpenPrompt();
void setPictureOpenPrompt(PictureOpenPrompt* prompt);

// The file type list in Qt's filter syntax: "text (p1 p2 ...)" per entry, the
// patterns separated by blanks inside the text's trailing brackets.
QStringList toQtNameFilters(const std::vector<FilterEntry>& entries);

// Lines about a picture for the preview: size, frames, resolution, colours and
// bits per pixel, file size, memory size, format.
QStringList pictureInfoLines(const Picture& picture, int pageCount, qint64 fileBytes,
                             const QString& formatName);

// The open-picture dialog: Qt's own (non-native) file dialog with the picture
// file types and a preview pane beside the file list, where a page of a file
// of several can be picked.
class OpenPictureDialog : public QFileDialog {
    Q_OBJECT
public:
    explicit OpenPictureDialog(QWidget* parent = nullptr);
    ~OpenPictureDialog() override;

    // Page picked in the preview's strip (0 when none was picked).
    int pickedPage() const { return pickedPage_; }
    // The file the preview shows (or is about to show).
    QString previewFile() const { return previewFile_; }
    // Shows a file in the preview (as a click in the file list does).
    void showPreview(const QString& fileName);
    // Picks a page, as a click in the strip does.
    void pickPage(int page);

    // Parts of the preview, for tests.
    PictureView* previewView() const { return view_; }
    QListWidget* pageStrip() const { return strip_; }
    QString infoText() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadPreviewPicture();
    void addNextThumbnail();
    void applyPreviewZoom();

    QWidget* pane_ = nullptr;
    QComboBox* zoomChoice_ = nullptr;
    PictureView* view_ = nullptr;
    QLabel* info_ = nullptr;
    QListWidget* strip_ = nullptr;
    QTimer* debounce_ = nullptr;
    QString previewFile_;
    int pageCount_ = 0;
    int pickedPage_ = 0;
    int nextThumb_ = 0;
    unsigned generation_ = 0;
};

// The production prompt: runs OpenPictureDialog modally.
class DialogPictureOpenPrompt : public PictureOpenPrompt {
public:
    std::optional<Choice> ask(QWidget* parent) override;
};

} // namespace qm
