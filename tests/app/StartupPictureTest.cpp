#include "app/StartupPicture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// A tree laid out as the build's (everything in bin/) or as installed
// (programs in bin/, their files in lib/quillmoor/).
struct Tree {
    QTemporaryDir root;
    QString bin() const { return root.path() + QStringLiteral("/bin"); }
    QString lib() const { return root.path() + QStringLiteral("/lib/quillmoor"); }
    void place(const QString& folder, const char* name) const {
        QDir().mkpath(folder);
        QFile f(folder + u'/' + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
};

} // namespace

TEST(StartupPicture, FoundBesideTheProgramFirstThenInTheLibraryFolder) {
    enum Where { Nowhere, Bin, Lib, Both };
    struct Case {
        Where picture;
        Where plugin;
        bool expectLib;
    } cases[] = {
        {Bin, Bin, false},     // build tree
        {Lib, Lib, true},      // installed
        {Both, Lib, false},    // beside wins
        {Nowhere, Bin, false}, // build tree without the page: named beside the program
        {Nowhere, Lib, true},  // install without the page: named where the install keeps it
        {Nowhere, Nowhere, false},
    };
    for (const Case& c : cases) {
        Tree t;
        QDir().mkpath(t.bin());
        if (c.picture == Bin || c.picture == Both)
            t.place(t.bin(), "quillmoor.png");
        if (c.picture == Lib || c.picture == Both)
            t.place(t.lib(), "quillmoor.png");
        if (c.plugin == Bin)
            t.place(t.bin(), "libievision.so");
        if (c.plugin == Lib)
            t.place(t.lib(), "libievision.so");
        const QString expected =
            (c.expectLib ? t.lib() : t.bin()) + QStringLiteral("/quillmoor.png");
        EXPECT_EQ(qm::startupPicturePath(t.bin()), expected)
            << "picture " << c.picture << ", plug-in " << c.plugin;
    }
}

TEST(StartupPicture, NeverRelativeToTheWorkingDirectory) {
    QTemporaryDir elsewhere;
    const QString before = QDir::currentPath();
    QDir::setCurrent(elsewhere.path());
    QFile(QStringLiteral("quillmoor.png")).open(QIODevice::WriteOnly);
    const QString found = qm::startupPicturePath(QStringLiteral("/nonexistent/bin"));
    QDir::setCurrent(before);
    EXPECT_EQ(found, QStringLiteral("/nonexistent/bin/quillmoor.png"));
}
