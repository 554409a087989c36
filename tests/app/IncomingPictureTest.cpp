/*
 * Tests how dragged or pasted MIME data becomes a picture. readIncoming chooses from a QMimeData
 * either a local picture file, encoded picture bytes, or Qt's image data, and returns an
 * IncomingPicture whose kind says which it found. bringsPicture judges a drag by its offered
 * formats alone, without decoding. DropTarget is attached to a widget with a callback. The drag
 * helper sends enter, move and drop events straight to that widget, to check that picture drops
 * reach the callback as copies and that plain text falls through to the widget itself.
 */
#include "app/IncomingPicture.h"
#include "app/DropTarget.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// Encodes in memory through a QBuffer over the returned byte array; only the bytes matter, not any
// file.
QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The default RGB32 format carries no alpha; the alpha test passes ARGB32 instead.
QImage filled(int w, int h, QColor colour, QImage::Format format = QImage::Format_RGB32) {
    QImage image(w, h, format);
    image.fill(colour);
    return image;
}

} // namespace

// Each format is encoded at its own width (PNG 3, BMP 5, JPEG 7; all 2 high), so the width of the
// result tells which entry was taken. PNG is expected over BMP over JPEG, whatever order they are
// offered in, and undecodable bytes fall through to the next format.
TEST(IncomingPicture, TheBestOfferedDataWinsAndABrokenOneGivesWayToTheNext) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, QByteArray>> data;
        // Doubles as the case's verdict: 0 means readIncoming must return Nothing.
        int width; // of the picture taken; 0: nothing
    } cases[] = {
        {"PNG alone", {{"image/png", encoded(filled(3, 2, Qt::red), "PNG")}}, 3},
        {"PNG before BMP and JPEG",
         {{"image/jpeg", encoded(filled(7, 2, Qt::red), "JPEG")},
          {"image/bmp", encoded(filled(5, 2, Qt::red), "BMP")},
          {"image/png", encoded(filled(3, 2, Qt::red), "PNG")}},
         3},
        {"BMP before JPEG",
         {{"image/jpeg", encoded(filled(7, 2, Qt::red), "JPEG")},
          {"image/bmp", encoded(filled(5, 2, Qt::red), "BMP")}},
         5},
        {"a broken PNG gives way",
         {{"image/png", QByteArray("\x89PNG\r\n\x1a\n broken", 16)},
          {"image/bmp", encoded(filled(5, 2, Qt::red), "BMP")}},
         5},
        {"nothing decodes", {{"image/png", QByteArray("not a picture")}}, 0},
        {"text only", {{"text/plain", QByteArray("Dear Sir")}}, 0},
        {"nothing at all", {}, 0},
    };
    for (const Case& c : cases) {
        QMimeData data;
        // Formats are set in the listed order, so the cases also show that offer order does not
        // decide.
        for (const auto& [type, bytes] : c.data)
            data.setData(QString::fromLatin1(type), bytes);
        const qm::IncomingPicture in = qm::readIncoming(&data);
        if (c.width == 0) {
            EXPECT_EQ(in.kind, qm::IncomingPicture::Kind::Nothing) << c.what;
            // A drag is judged by what it offers, without decoding it.
            EXPECT_EQ(qm::bringsPicture(&data), data.hasFormat(QStringLiteral("image/png")))
                << c.what;
            continue;
        }
        EXPECT_TRUE(qm::bringsPicture(&data)) << c.what;
        ASSERT_EQ(in.kind, qm::IncomingPicture::Kind::Picture) << c.what;
        EXPECT_EQ(in.picture.width(), c.width) << c.what;
        EXPECT_EQ(in.picture.height(), 2) << c.what;
    }
    // Null data yields Nothing rather than being dereferenced.
    EXPECT_EQ(qm::readIncoming(nullptr).kind, qm::IncomingPicture::Kind::Nothing);
}

// A local file URL wins over the 9 x 9 image data. notes.txt is passed over for the first picture
// file, and a name with a blank survives the URL round trip.
TEST(IncomingPicture, ACopiedPictureFileIsOpenedByName) {
    QTemporaryDir dir;
    const QString page = dir.filePath(QStringLiteral("page one.png"));
    ASSERT_TRUE(filled(4, 4, Qt::white).save(page));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(dir.filePath(QStringLiteral("notes.txt"))),
                  QUrl::fromLocalFile(page)});
    data.setImageData(filled(9, 9, Qt::black));
    const qm::IncomingPicture in = qm::readIncoming(&data);
    ASSERT_EQ(in.kind, qm::IncomingPicture::Kind::File);
    EXPECT_EQ(in.file, page);
}

// With only Qt's image data, an ARGB32 image becomes an Rgb24 picture with a separate alpha plane,
// and the resolution is carried over.
TEST(IncomingPicture, WhatOnlyQtReadsComesThroughItsImageWithAlpha) {
    QImage image = filled(6, 3, QColor(10, 20, 30, 40), QImage::Format_ARGB32);
    // 11811 dots per metre times 0.0254 m per inch is about 300 dots per inch, checked with a 0.1
    // tolerance below.
    image.setDotsPerMeterX(11811); // 300 dpi
    image.setDotsPerMeterY(11811);
    QMimeData data;
    data.setImageData(image);
    const qm::IncomingPicture in = qm::readIncoming(&data);
    ASSERT_EQ(in.kind, qm::IncomingPicture::Kind::Picture);
    const qm::Picture& p = in.picture;
    EXPECT_EQ(p.kind(), qm::PixelKind::Rgb24);
    ASSERT_EQ(p.width(), 6);
    ASSERT_TRUE(p.hasAlpha());
    // Three bytes per pixel: pixel 5, the last of 6, starts at byte 15 and holds red, green, blue
    // in that order. The alpha plane has one byte per pixel, at index 5.
    EXPECT_EQ(p.row(2)[15], 10);
    EXPECT_EQ(p.row(2)[16], 20);
    EXPECT_EQ(p.row(2)[17], 30);
    EXPECT_EQ(p.alphaRow(2)[5], 40);
    EXPECT_NEAR(p.dpiX, 300, 0.1);
}

namespace {

// Drags `data` onto `target` and drops it, as the platform would deliver it.
bool dragAndDrop(QWidget* target, QMimeData* data,
                 Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction) {
    // One point serves all three events; only acceptance and the drop action are checked.
    const QPointF at(5, 5);
    QDragEnterEvent enter(at.toPoint(), actions, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    // If enter is refused, no move or drop follows, as the platform would behave.
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(at.toPoint(), actions, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    QDropEvent drop(at, actions, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    // Copy and move are both offered, yet the drop must settle on copy.
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction) << "a dropped file is never moved";
    return drop.isAccepted();
}

} // namespace

TEST(DropTarget, PicturesAreTakenAndTextGoesOnToThePane) {
    QPlainTextEdit pane;
    pane.resize(300, 200);
    int taken = 0;
    // Counts each drop taken by the target and checks that it really offered a picture.
    new qm::DropTarget(pane.viewport(), [&](const QMimeData* d) {
        ++taken;
        EXPECT_TRUE(qm::bringsPicture(d));
    });

    QTemporaryDir dir;
    const QString page = dir.filePath(QStringLiteral("page.tif"));
    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(page)});
    // Offering both a URL and text must not let the text fall through into the pane.
    file.setText(page); // file managers offer the name as text as well
    EXPECT_TRUE(dragAndDrop(pane.viewport(), &file));
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(pane.toPlainText(), QString()) << "the file's name must not land in the text";

    QMimeData picture;
    picture.setData(QStringLiteral("image/png"), encoded(filled(2, 2, Qt::blue), "PNG"));
    EXPECT_TRUE(dragAndDrop(pane.viewport(), &picture));
    EXPECT_EQ(taken, 2);

    // Plain text is not taken, so the QPlainTextEdit handles the drop itself and inserts the
    // words.
    QMimeData text;
    text.setText(QStringLiteral("dropped words"));
    EXPECT_TRUE(dragAndDrop(pane.viewport(), &text));
    EXPECT_EQ(taken, 2);
    EXPECT_EQ(pane.toPlainText(), QStringLiteral("dropped words"));

    QMimeData other;
    other.setUrls({QUrl::fromLocalFile(dir.filePath(QStringLiteral("notes.txt")))});
    QWidget plain;
    // On a plain widget, a non-picture URL is refused outright, and a picture file offered only as
    // a move is refused as well.
    new qm::DropTarget(&plain, [&](const QMimeData*) { ++taken; });
    EXPECT_FALSE(dragAndDrop(&plain, &other)) << "no picture, nothing accepted";
    EXPECT_FALSE(dragAndDrop(&plain, &file, Qt::MoveAction)) << "only ever a copy";
    EXPECT_EQ(taken, 2);
}
