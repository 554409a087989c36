/*
 * Tests the main window's start-up and layout. StandInForm replaces the plug-in check and
 * recognizer creation, so runFormCreate can be driven down the missing-engine, failing-recognizer
 * and success paths. The fixture records message boxes in boxes and opened pages in shell. Pure
 * helpers are checked against tables: AddTrailingBackslash and pictureWidthFor, the width rule the
 * splitter applies on a drop.
 */
#include "AppFixture.h"

#include "app/PaneSplitter.h"
#include "app/ribbon/ItemNames.h"
#include "base/Error.h"
#include "image/widgets/PictureView.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>

namespace names = qm::ribbon::names;

namespace {

// The window with the plug-in check and the recognizer stood in for.
class StandInForm : public TMainForm {
public:
    // engine is what EngineAvailable reports. failCreate makes CreateFormRecognizer throw a
    // qm::Error. created counts the attempts, so a skipped creation shows as 0.
    bool engine = true;
    bool failCreate = false;
    int created = 0;
    bool EngineAvailable() const override { return engine; }
    void CreateFormRecognizer() override {
        ++created;
        if (failCreate)
            throw qm::Error("Engine error 3: no language data");
    }
};

} // namespace

// A '/' is added only when the path does not already end in one. "/opt/quillmoor" becomes
// "/opt/quillmoor/", and "/" stays "/".
TEST(Startup, AddTrailingBackslashAddsOneDelimiter) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"/opt/quillmoor/", "/opt/quillmoor/"}, {"/opt/quillmoor", "/opt/quillmoor/"},  {"/", "/"},
        {"C:/Apps/Reader", "C:/Apps/Reader/"},  {"C:/Apps/Reader/", "C:/Apps/Reader/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AddTrailingBackslash(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// Without the engine, one information box is shown, no recognizer is made, the history keeps its
// default limit and a quit is requested.
TEST_F(AppTest, WithoutThePlugInTheUserIsToldAndTheApplicationQuits) {
    StandInForm f;
    f.engine = false;
    f.runFormCreate();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].icon, qm::MessageBoxes::Icon::Information);
    EXPECT_EQ(boxes.shown[0].caption, "Quillmoor");
    EXPECT_EQ(boxes.shown[0].text, "This application requires libievision.so plugin. Please "
                                   "download it from our website.");
    EXPECT_EQ(f.created, 0);
    EXPECT_EQ(f.ImageEnVect->history().limit(), qm::PictureHistory::kDefaultLimit);
    EXPECT_TRUE(f.quitRequested());

    // The queued quit ends the event loop as soon as it runs.
    bool timedOut = false;
    // Watchdog: if the queued quit never runs, the loop ends after five seconds with code 1, and
    // timedOut reveals it.
    QTimer::singleShot(5000, [&] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_FALSE(timedOut);
}

// With the engine present, the recognizer is made once and the picture history is limited to 5.
TEST_F(AppTest, WithThePlugInTheRecognizerIsMadeAndTheHistoryLimited) {
    StandInForm f;
    f.runFormCreate();
    EXPECT_EQ(f.created, 1);
    EXPECT_EQ(f.ImageEnVect->history().limit(), 5);
    EXPECT_FALSE(f.quitRequested());
}

// The error's text gains a closing period in the critical box. The history keeps its default limit
// and the window keeps running.
TEST_F(AppTest, AFailingRecognizerIsReportedAndTheWindowStillRuns) {
    StandInForm f;
    f.failCreate = true;
    f.runFormCreate();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].icon, qm::MessageBoxes::Icon::Critical);
    EXPECT_EQ(boxes.shown[0].text, "Engine error 3: no language data.");
    EXPECT_EQ(f.ImageEnVect->history().limit(), qm::PictureHistory::kDefaultLimit);
    EXPECT_FALSE(f.quitRequested());
}

// The file has a .png name but holds text. The box quotes the path and gives the reason, and the
// picture and status panel stay empty.
TEST_F(AppTest, AStartFileThatIsNoPictureIsSaidSoAndTheWindowStillRuns) {
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("letter.png"));
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Dear reader,");
    file.close();
    StandInForm f;
    f.setStartFile(name, 0);
    f.runFormCreate();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].icon, qm::MessageBoxes::Icon::Information);
    EXPECT_EQ(boxes.shown[0].caption, "Quillmoor");
    EXPECT_EQ(boxes.shown[0].text,
              "Quillmoor cannot read \"" + name + "\" as a picture. Not a PNG file.");
    EXPECT_FALSE(f.quitRequested());
    EXPECT_TRUE(f.ImageEnVect->picture().isEmpty());
    EXPECT_TRUE(f.dxStatusBarPanel->text().isEmpty());
}

TEST_F(AppTest, TheWindowFollowsItsDesign) {
    TMainForm& f = window();
    EXPECT_EQ(f.objectName(), "MainForm");
    EXPECT_EQ(f.windowTitle(), "Quillmoor 2.5.1");
    EXPECT_EQ(f.size(), QSize(1097, 562));
    EXPECT_EQ(f.ImageEnVect->objectName(), "ImageEnVect");
    EXPECT_EQ(f.MemoDoc->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(f.MemoDoc->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(f.MemoDoc->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_TRUE(f.MemoDoc->toPlainText().isEmpty());
    EXPECT_EQ(f.dxStatusBarPanel->width(), 400);
    EXPECT_TRUE(f.dxStatusBarPanel->text().isEmpty());
    EXPECT_EQ(f.ribbon()->focusPolicy(), Qt::NoFocus);
    for (qm::ribbon::RibbonItem* item : f.ribbon()->items())
        for (QWidget* b : f.ribbon()->buttonsOf(item))
            EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);
}

// The first pane stays 500 wide whether the window grows, shrinks or returns to its design width
// of 1097.
TEST_F(AppTest, ThePicturePaneKeepsItsWidthWhenTheWindowResizes) {
    TMainForm& f = activeWindow();
    EXPECT_EQ(f.Splitter->sizes().value(0), 500);
    for (int width : {1300, 900, 1097}) {
        f.resize(width, 600);
        QApplication::processEvents();
        EXPECT_EQ(f.Splitter->sizes().value(0), 500) << width;
    }
}

// Widths of 30 or less snap to 0 (30 gives 0, 31 stays 31). Widths are capped at total minus 30:
// for 1094, 1065 becomes 1064. With a total of 50 the cap is 20, so 40 also gives 0. With a total
// of 100, 45 stays 45.
TEST(Splitter, DropsSnapShutOrStopShortOfTheEdge) {
    struct Case {
        int requested, total, width;
    } cases[] = {
        {500, 1094, 500}, {31, 1094, 31},     {30, 1094, 0},      {12, 1094, 0},
        {-40, 1094, 0},   {1064, 1094, 1064}, {1065, 1094, 1064}, {5000, 1094, 1064},
        {25, 50, 0},      {40, 50, 0},        {45, 100, 45},      {0, 10, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qm::pictureWidthFor(c.requested, c.total), c.width)
            << c.requested << " of " << c.total;
}

// Same rule through the splitter: a drop at 20 shuts the picture pane, a drop past the end leaves
// 30 for the text pane, and 300 is kept.
TEST_F(AppTest, DraggingTheSplitterFollowsTheRule) {
    TMainForm& f = activeWindow();
    qm::PaneSplitter* s = f.Splitter;
    const int total = s->panesWidth();
    s->dropAt(20);
    EXPECT_EQ(s->sizes(), QList<int>({0, total}));
    s->dropAt(total + 100);
    EXPECT_EQ(s->sizes(), QList<int>({total - 30, 30}));
    s->dropAt(300);
    EXPECT_EQ(s->sizes(), QList<int>({300, total - 300}));
}

// Pages are recorded in click order, and no message box appears on the way.
TEST_F(AppTest, HelpTourAndHomepageOpenTheirPages) {
    TMainForm& f = window();
    f.item(names::dxBarButtonHelp).click();
    f.item(names::dxBarButtonTour).click();
    f.item(names::dxBarLargeButtonHomepage).click();
    EXPECT_EQ(shell.opened, std::vector<QString>({"http://www.quillmoor.org/help.html",
                                                  "http://www.quillmoor.org/tour.html",
                                                  "http://www.quillmoor.org/"}));
    EXPECT_TRUE(boxes.shown.empty());
}
