/*
 * Exercises saveText and LocalFileSystem::writeFile against a real temporary folder. saveText runs
 * the dialog once and asks the overwrite prompt only when the chosen file already exists. It then
 * writes the encoded text through the file system object. The fakes count dialog runs and record
 * the names they were asked about, so each test can check that flow. Failures surface as
 * qm::Error, whose message errorOf captures. FullDiskFileSystem overrides writeSome to fill the
 * disk part-way, and the tests check that the old file, its permissions, its links and the folder
 * listing survive each outcome.
 */
#include "text/SaveText.h"
#include "text/LocalFileSystem.h"

#include "base/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace qm::text;

namespace {

// Returns the same answer on every run; std::nullopt plays the role of a cancelled dialog, and
// runs counts how often the dialog was shown.
class FakeDialog : public SaveFileDialog {
public:
    explicit FakeDialog(std::optional<QString> answer) : answer_(std::move(answer)) {}
    std::optional<QString> run() override {
        ++runs;
        return answer_;
    }
    int runs = 0;

private:
    std::optional<QString> answer_;
};

// Answers every question with the same OverwriteAnswer and keeps each file name it was asked
// about, in order.
class FakePrompt : public OverwritePrompt {
public:
    explicit FakePrompt(OverwriteAnswer answer) : answer_(answer) {}
    OverwriteAnswer ask(const QString& fileName) override {
        asked.push_back(fileName);
        return answer_;
    }
    QStringList asked;

private:
    OverwriteAnswer answer_;
};

// Writes the first `budget` bytes, then reports a full disk.
class FullDiskFileSystem : public LocalFileSystem {
public:
    explicit FullDiskFileSystem(std::size_t budget) : budget_(budget) {}

protected:
    // The budget spans all calls. With a budget of 3, the first write passes at most 3 bytes to
    // the real file; every later call fails with ENOSPC, as a full disk would.
    ssize_t writeSome(int fd, const char* data, std::size_t size) override {
        if (budget_ == 0) {
            errno = ENOSPC;
            return -1;
        }
        const std::size_t n = std::min(size, budget_);
        budget_ -= n;
        return LocalFileSystem::writeSome(fd, data, n);
    }

private:
    std::size_t budget_;
};

// An unreadable or absent file yields "<missing>", so it never compares equal to any expected
// content.
QByteArray contentOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Only qm::Error is caught, so any other exception still fails the test. A call that throws
// nothing gives "<no error>".
std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const qm::Error& e) {
        return e.what();
    }
    return "<no error>";
}

class SaveTextTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& name) const { return dir.filePath(name); }
    // Hidden entries are included so that a leftover temporary file shows up even if its name
    // starts with a dot.
    QStringList entries() const {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir dir;
    LocalFileSystem files;
};

} // namespace

TEST_F(SaveTextTest, CancelledDialogWritesNothing) {
    FakeDialog dialog(std::nullopt);
    FakePrompt prompt(OverwriteAnswer::Yes);
    saveText(QStringLiteral("text"), dialog, prompt, files);
    EXPECT_EQ(dialog.runs, 1);
    EXPECT_TRUE(prompt.asked.isEmpty());
    // A cancelled dialog ends the save before anything is created in the folder.
    EXPECT_TRUE(entries().isEmpty());
}

TEST_F(SaveTextTest, NewNameIsWrittenWithoutAsking) {
    FakeDialog dialog(path("new.txt"));
    // The prompt would cancel if it were asked, so the file being written proves it was never
    // consulted for a new name.
    FakePrompt prompt(OverwriteAnswer::Cancel);
    saveText(QStringLiteral("line one\nline two\n"), dialog, prompt, files);
    EXPECT_TRUE(prompt.asked.isEmpty());
    EXPECT_EQ(contentOf(path("new.txt")), QByteArray("line one\nline two\n"));
    EXPECT_EQ(entries(), QStringList{"new.txt"}); // no temporary left over
}

TEST_F(SaveTextTest, ExistingFileIsReplacedOnlyOnYes) {
    struct Case {
        OverwriteAnswer answer;
        QByteArray expected;
    };
    const Case cases[] = {{OverwriteAnswer::Yes, "new"},
                          {OverwriteAnswer::No, "old content"},
                          {OverwriteAnswer::Cancel, "old content"}};
    // existing.txt is rewritten with the old content at the start of every case, so each answer
    // starts from the same file.
    for (const Case& c : cases) {
        const QString name = path("existing.txt");
        writeBytes(name, "old content");
        FakeDialog dialog(name);
        FakePrompt prompt(c.answer);
        saveText(QStringLiteral("new"), dialog, prompt, files);
        EXPECT_EQ(prompt.asked, QStringList{name});
        EXPECT_EQ(contentOf(name), c.expected);
        // After No or Cancel, saveText gives up rather than reopening the dialog.
        EXPECT_EQ(dialog.runs, 1); // no second dialog after No or Cancel
        EXPECT_EQ(entries(), QStringList{"existing.txt"});
    }
}

TEST_F(SaveTextTest, BytesAreExactlyTheEncodedText) {
    struct Case {
        QString text;
        const TextCodec8* codec;
        QByteArray expected;
    };
    // Each case pairs a text and a codec with the exact bytes expected. The empty text must
    // produce an empty file, not leave the earlier content in place.
    const Case cases[] = {
        {QStringLiteral("x"), &systemCodec(), "x"},
        {QString(), &systemCodec(), ""},
        {QString::fromUtf16(u"Gr\u00fc\u00dfe\n"), &systemCodec(),
         "Gr\xc3\xbc\xc3\x9f"
         "e\n"},
        {QString::fromUtf16(u"Gr\u00fc\u00dfe \u20ac\r\n"), &SingleByteCodec::windows1252(),
         "Gr\xfc\xdf"
         "e \x80\r\n"},
    };
    for (const Case& c : cases) {
        const QString name = path("out.txt");
        // The earlier content is longer than every expected result, so any bytes left behind past
        // the new end would show.
        writeBytes(name, "previous content that is longer");
        FakeDialog dialog(name);
        FakePrompt prompt(OverwriteAnswer::Yes);
        saveText(c.text, dialog, prompt, files, *c.codec);
        EXPECT_EQ(contentOf(name), c.expected);
    }
}

TEST_F(SaveTextTest, MissingFolderGivesTheCreateErrorWithFullPath) {
    const QString name = path("missing/out.txt");
    FakeDialog dialog(name);
    FakePrompt prompt(OverwriteAnswer::Yes);
    const std::string message = errorOf([&] { saveText("x", dialog, prompt, files); });
    // The message carries the absolute path and the system's error text, and no stray file may be
    // left in the folder.
    EXPECT_EQ(message, ("Cannot create file \"" + QFileInfo(name).absoluteFilePath() +
                        "\". No such file or directory")
                           .toStdString());
    EXPECT_TRUE(entries().isEmpty());
}

TEST_F(SaveTextTest, RelativeNameIsReportedAbsolute) {
    const QString old = QDir::currentPath();
    // The current folder is restored before the assertion, so a failing check cannot leave later
    // tests in the wrong folder.
    QDir::setCurrent(dir.path());
    const std::string message =
        errorOf([&] { files.writeFile(QStringLiteral("nowhere/a.txt"), "x"); });
    QDir::setCurrent(old);
    // The reported path is built from the canonical form of the current folder, so a relative name
    // appears as a full path.
    EXPECT_EQ(message, ("Cannot create file \"" + QDir(dir.path()).canonicalPath() +
                        "/nowhere/a.txt\". No such file or directory")
                           .toStdString());
}

TEST_F(SaveTextTest, FolderNameIsRefused) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    const std::string message = errorOf([&] { files.writeFile(path("folder"), "x"); });
    EXPECT_EQ(message,
              ("Cannot create file \"" + path("folder") + "\". Is a directory").toStdString());
}

TEST_F(SaveTextTest, WriteFailingHalfWayKeepsTheOldFile) {
    const QString name = path("keep.txt");
    const QByteArray old = "the old file must survive";
    writeBytes(name, old);
    // A budget of 0 fails on the first write; a budget of 3 fails after a partial write. Both must
    // leave the old file intact and no temporary file behind.
    for (std::size_t budget : {std::size_t(0), std::size_t(3)}) {
        FullDiskFileSystem full(budget);
        FakeDialog dialog(name);
        FakePrompt prompt(OverwriteAnswer::Yes);
        const std::string message = errorOf(
            [&] { saveText(QStringLiteral("a new and longer text"), dialog, prompt, full); });
        EXPECT_EQ(message, "Stream write error");
        EXPECT_EQ(contentOf(name), old);
        EXPECT_EQ(entries(), QStringList{"keep.txt"});
    }
}

TEST_F(SaveTextTest, DeviceThatIsFullGivesStreamWriteError) {
    if (!QFileInfo::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    // /dev/full accepts the open but fails every write, so this reaches the write error without a
    // fake file system.
    EXPECT_EQ(errorOf([&] { files.writeFile("/dev/full", "abc"); }), "Stream write error");
}

TEST_F(SaveTextTest, ReplacedFileKeepsItsPermissionsAndNewFileFollowsUmask) {
    const QString name = path("mode.txt");
    writeBytes(name, "old");
    // Mode 0604 is unusual enough that a replacement file created with default permissions would
    // not match it.
    ASSERT_EQ(::chmod(QFile::encodeName(name).constData(), 0604), 0);
    files.writeFile(name, "new");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(name).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);

    // A umask of 027 clears group write and all bits for others, so the new file's expected 0640
    // is the mode left after the mask.
    const mode_t oldMask = ::umask(027);
    files.writeFile(path("fresh.txt"), "x");
    ::umask(oldMask);
    ASSERT_EQ(::stat(QFile::encodeName(path("fresh.txt")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(SaveTextTest, ReadOnlyFileStaysRefused) {
    // The superuser can write through mode 0444, so the refusal cannot be observed.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write any file";
    const QString name = path("readonly.txt");
    writeBytes(name, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(name).constData(), 0444), 0);
    // The refusal reports Permission denied, and the read-only file keeps its old content.
    EXPECT_EQ(errorOf([&] { files.writeFile(name, "new"); }),
              ("Cannot create file \"" + name + "\". Permission denied").toStdString());
    EXPECT_EQ(contentOf(name), QByteArray("old"));
}

TEST_F(SaveTextTest, LinkStaysALinkAndItsTargetIsReplaced) {
    const QString target = path("target.txt");
    const QString link = path("link.txt");
    writeBytes(target, "old");
    ASSERT_TRUE(QFile::link(target, link));
    FakeDialog dialog(link);
    FakePrompt prompt(OverwriteAnswer::Yes);
    saveText(QStringLiteral("new"), dialog, prompt, files);
    // Saving through a symbolic link keeps the link itself and changes the file it points to.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(contentOf(target), QByteArray("new"));
}

TEST_F(SaveTextTest, HardLinkedFileIsWrittenForEveryName) {
    const QString first = path("first.txt");
    const QString second = path("second.txt");
    writeBytes(first, "old");
    // A second hard link gives the same file another name.
    ASSERT_EQ(::link(QFile::encodeName(first).constData(), QFile::encodeName(second).constData()),
              0);
    files.writeFile(first, "new");
    EXPECT_EQ(contentOf(first), QByteArray("new"));
    EXPECT_EQ(contentOf(second), QByteArray("new"));
    // Both names show the new content and no other entries appear, so the shared file itself was
    // rewritten.
    EXPECT_EQ(entries(), (QStringList{"first.txt", "second.txt"}));
}

TEST(TextExtension, AddedOnlyToBareNames) {
    // .txt is added only when the name has no extension; a dot in a folder name, as in
    // "/a.b/name", does not count as one.
    EXPECT_EQ(withTextExtension("/a/name"), "/a/name.txt");
    EXPECT_EQ(withTextExtension("/a/name.txt"), "/a/name.txt");
    EXPECT_EQ(withTextExtension("/a/name.log"), "/a/name.log");
    EXPECT_EQ(withTextExtension("/a.b/name"), "/a.b/name.txt");
}
