/*
 * Checks that the resource MIME list and the installed desktop entry agree with the format table.
 * mimeRows parses the resource file into a map from extension to type. The first test compares
 * those keys with every readable extension in qm::kFormatTable plus four video extensions, in both
 * directions. The second test checks that the entry's Exec line passes files and that its MimeType
 * line lists exactly the distinct types of those rows, leaving out "-".
 */
#include "image/formats/FormatTable.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

namespace {

// resources/mime-types.txt: "extension MIME-type" rows, "-" for no type.
QMap<QString, QString> mimeRows() {
    // QM_SOURCE_DIR is a string literal pasted in front of the path, so the file is read from the
    // source tree, not from the build directory.
    QFile f(QStringLiteral(QM_SOURCE_DIR "/resources/mime-types.txt"));
    // EXPECT rather than ASSERT, since gtest's ASSERT macros only work in functions returning
    // void; a missing file fails the test and yields an empty map.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
    QMap<QString, QString> rows;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // Cells are split on any run of whitespace, so "png   image/png" gives two cells; a
        // one-word row still fails the size check but stores an empty type through value(1)
        // instead of indexing past the end.
        const QStringList cells = line.split(QRegularExpression(QStringLiteral("\\s+")));
        EXPECT_EQ(cells.size(), 2) << line.toStdString();
        // A repeated extension is reported, and the later row replaces the earlier one in the map.
        EXPECT_FALSE(rows.contains(cells[0])) << "twice: " << line.toStdString();
        rows.insert(cells[0], cells.value(1));
    }
    return rows;
}

} // namespace

// Every extension the program reads has a row, and no row claims one it does
// not read: file managers then offer the program for exactly its files.
TEST(DesktopEntry, MimeTypesCoverEveryReadableExtension) {
    QSet<QString> readable;
    for (const qm::FormatRow& row : qm::kFormatTable) {
        if (!row.readable)
            continue;
        // Extensions are stored as one semicolon-separated Latin-1 field, so "jpg;jpeg" yields two
        // entries; lower-casing makes the table's case irrelevant.
        for (const QString& ext : QString::fromLatin1(row.extensions.data(), row.extensions.size())
                                      .split(u';', Qt::SkipEmptyParts))
            readable.insert(ext.toLower());
    }
    // These four count as readable even though they come from no table row.
    for (const char* video : {"avi", "wmv", "mpg", "mpeg"})
        readable.insert(QString::fromLatin1(video));

    const QMap<QString, QString> rows = mimeRows();
    for (const QString& ext : readable)
        EXPECT_TRUE(rows.contains(ext)) << "no MIME row for ." << ext.toStdString();
    // A type must be lower-case, under image/, video/ or application/, and use only letters,
    // digits, '.', '+' and '-'; "-" is let through separately as "no type".
    const QRegularExpression mime(QStringLiteral("^(image|video|application)/[a-z0-9.+-]+$"));
    for (auto it = rows.begin(); it != rows.end(); ++it) {
        // Together with the loop above, this makes the row keys and the readable set exactly
        // equal.
        EXPECT_TRUE(readable.contains(it.key()))
            << "." << it.key().toStdString() << " is not read by the program";
        EXPECT_TRUE(it.value() == QLatin1String("-") || mime.match(it.value()).hasMatch())
            << it.key().toStdString() << ": " << it.value().toStdString();
    }
}

// The installed entry lists every type of the table once.
TEST(DesktopEntry, EntryListsTheTypesAndOpensFiles) {
    QFile f(QStringLiteral(QM_DESKTOP_ENTRY));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString entry = QString::fromUtf8(f.readAll());
    // %F is the desktop-entry field code for a list of local files.
    EXPECT_TRUE(entry.contains(QStringLiteral("\nExec=quillmoor %F\n")));
    // The pattern needs a newline on both sides, so a MimeType line that is first in the file or
    // lacks a trailing newline is not found.
    const auto m = QRegularExpression(QStringLiteral("\nMimeType=([^\n]*)\n")).match(entry);
    ASSERT_TRUE(m.hasMatch());
    const QStringList listed = m.captured(1).split(u';', Qt::SkipEmptyParts);
    QSet<QString> expected;
    for (const QString& type : mimeRows())
        if (type != QLatin1String("-"))
            expected.insert(type);
    // A set comparison ignores order and repeats, so the size check catches repeats:
    // "image/png;image/png" gives a set of one but a list of two.
    EXPECT_EQ(QSet<QString>(listed.begin(), listed.end()), expected);
    EXPECT_EQ(listed.size(), expected.size()) << "a type listed twice";
}
