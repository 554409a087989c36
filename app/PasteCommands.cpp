// Pictures that arrive by paste or by drop: a picture file opens like Open,
// picture data is taken in like a loaded file but without a name.
#include "app/DropTarget.h"
#include "app/ErrorReport.h"
#include "app/IncomingPicture.h"
#include "app/MainWindow.h"
#include "image/widgets/PictureView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QShortcut>

void TMainForm::dxBarButtonPasteClick() {
    TakeIncoming(QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard));
}

void TMainForm::TakeIncoming(const QMimeData* data) {
    qm::IncomingPicture in = qm::readIncoming(data);
    switch (in.kind) {
    case qm::IncomingPicture::Kind::File:
        OpenPictureFile(in.file, 0);
        break;
    case qm::IncomingPicture::Kind::Picture:
        PastePicture(std::move(in.picture));
        break;
    case qm::IncomingPicture::Kind::Nothing:
        break; // nothing usable: nothing changes, nothing is said
    }
}

void TMainForm::wireIncoming() {
    // Ctrl+V belongs to the picture only while it has the focus; in the text
    // pane it still pastes text.
    pasteKey_ = new QShortcut(QKeySequence::Paste, ImageEnVect, nullptr, nullptr,
                              Qt::WidgetWithChildrenShortcut);
    connect(pasteKey_, &QShortcut::activated, this,
            [this] { qm::runReported([this] { dxBarButtonPasteClick(); }); });
    auto take = [this](const QMimeData* data) {
        qm::runReported([this, data] { TakeIncoming(data); });
    };
    dropTargets_ = {new qm::DropTarget(ImageEnVect->viewport(), take),
                    new qm::DropTarget(MemoDoc->viewport(), take)};
}
