// Save as searchable PDF: every page read as Recognize all pages reads it,
// written with its words laid invisibly over the picture.
#include "app/MainWindow.h"

#include "base/Error.h"
#include "image/pdf/SearchablePdf.h"
#include "image/widgets/PictureView.h"
#include "ocr/PageReading.h"
#include "ocr/UnsureWords.h"
#include "text/LocalFileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace {

std::vector<qm::pdf::PageWord> pageWords(iev::RecognizedText& result) {
    std::vector<qm::pdf::PageWord> words;
    for (const iev::RecognizedWord& w : qm::ocr::recognizedWords(result))
        if (w.text)
            words.push_back({std::u16string(w.text), w.left, w.top, w.right, w.bottom, w.line});
    return words;
}

} // namespace

QString TMainForm::askPdfFileName() {
    // Beside the source file, named after it; a picture without a file starts
    // where the dialog last was.
    if (const qm::PictureFile* file = ImageEnVect->document().file()) {
        const QFileInfo source(QFile::decodeName(file->path.c_str()));
        PdfSaveDialog->setDirectory(source.absolutePath());
        PdfSaveDialog->selectFile(source.completeBaseName() + QStringLiteral(".pdf"));
    } else {
        PdfSaveDialog->selectFile(QString());
    }
    PdfSaveDialog->selectNameFilter(QStringLiteral("PDF files (*.pdf)"));
    if (PdfSaveDialog->exec() != QDialog::Accepted)
        return {};
    const QStringList files = PdfSaveDialog->selectedFiles();
    return files.isEmpty() ? QString() : files.front();
}

void TMainForm::dxBarButtonSaveSearchablePdfClick() {
    if (isReading())
        return;
    const QString target = askPdfFileName();
    if (target.isEmpty())
        return;
    const CloseAfterReading closeAfter{this};
    const int pages = std::max(1, sourcePageCount());
    const qm::PictureFile* file = ImageEnVect->document().file();
    qm::ocr::FilePages source(file ? file->path : std::string(), pages,
                              pages > 1 ? file->pageIndex : 0, ImageEnVect->picture());
    qm::pdf::SearchablePdfWriter writer;
    readAllPages(source, [&](const qm::ocr::RecognizedPage& page) {
        writer.addPage(page.picture, pageWords(page.result));
    });
    // Only a finished reading is written, in one go.
    const std::string bytes = writer.finish();
    qm::text::LocalFileSystem files;
    files.writeFile(target, QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}
