#include "AppFixture.h"

#include "image/widgets/PictureView.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>

namespace {

// The tabs that became active, in order.
struct TabLog {
    QStringList tabs;
    TabLog(qm::ribbon::Ribbon& r) {
        QObject::connect(&r, &qm::ribbon::Ribbon::activeTabChanged, &r,
                         [this, &r](int t) { tabs << (t < 0 ? QString() : r.tabCaption(t)); });
    }
};

QStringList tabTexts(QTabBar* tabs) {
    QStringList out;
    for (int i = 0; i < tabs->count(); ++i)
        out << tabs->tabText(i);
    return out;
}

void clickInto(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(20, 20));
    QApplication::processEvents();
}

} // namespace

TEST_F(AppTest, CreatedWithHomeActiveAndBothContextsHidden) {
    window();
    EXPECT_EQ(activeTab(), "Home");
    EXPECT_FALSE(documentTools());
    EXPECT_FALSE(imageTools());
    EXPECT_EQ(tabTexts(ribbon().tabBar()), QStringList({"Home", "Help"}));
}

TEST_F(AppTest, FirstActivationFocusesThePictureAndShowsImageTools) {
    TMainForm& f = activeWindow();
    EXPECT_EQ(QApplication::focusWidget(), f.ImageEnVect);
    EXPECT_EQ(activeTab(), "Image");
    EXPECT_TRUE(imageTools());
    EXPECT_FALSE(documentTools());
    EXPECT_EQ(tabTexts(ribbon().tabBar()), QStringList({"Home", "Help", "Image"}));
    EXPECT_EQ(ribbon().tabBar()->tabText(ribbon().tabBar()->currentIndex()), "Image");
}

TEST_F(AppTest, FocusMovesFromPictureToTextAndBack) {
    TMainForm& f = activeWindow();
    TabLog log(ribbon());
    clickInto(f.MemoDoc->viewport());
    // The picture view is handled first: Home, then Document.
    EXPECT_EQ(log.tabs, QStringList({"Home", "Document"}));
    EXPECT_EQ(activeTab(), "Document");
    EXPECT_TRUE(documentTools());
    EXPECT_FALSE(imageTools());

    log.tabs.clear();
    clickInto(f.ImageEnVect->viewport());
    EXPECT_EQ(log.tabs, QStringList({"Home", "Image"}));
    EXPECT_EQ(activeTab(), "Image");
    EXPECT_FALSE(documentTools());
    EXPECT_TRUE(imageTools());
}

TEST_F(AppTest, HomeClickedWhileTheTextPaneHasFocus) {
    TMainForm& f = activeWindow();
    clickInto(f.MemoDoc->viewport());
    QTabBar* tabs = ribbon().tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    EXPECT_EQ(activeTab(), "Home");
    EXPECT_TRUE(documentTools());
    EXPECT_EQ(tabTexts(tabs), QStringList({"Home", "Help", "Document"}));

    // Clicking into the pane that already has the focus changes nothing.
    clickInto(f.MemoDoc->viewport());
    EXPECT_EQ(activeTab(), "Home");
    EXPECT_TRUE(documentTools());

    // Leaving it while Home is active hides Document Tools and keeps Home...
    f.MemoDocExit();
    EXPECT_EQ(activeTab(), "Home");
    EXPECT_FALSE(documentTools());
}

TEST_F(AppTest, LeavingTheTextPaneWhileHomeIsActive) {
    TMainForm& f = activeWindow();
    clickInto(f.MemoDoc->viewport());
    ribbon().setActiveTab(0);
    TabLog log(ribbon());
    clickInto(f.ImageEnVect->viewport());
    // Home stays through the hiding; only the Image tab's arrival changes it.
    EXPECT_EQ(log.tabs, QStringList({"Image"}));
    EXPECT_FALSE(documentTools());
}

TEST_F(AppTest, OtherWindowsTakingTheFocusChangeNothing) {
    TMainForm& f = activeWindow();
    clickInto(f.MemoDoc->viewport());
    TabLog log(ribbon());

    QLineEdit other; // stands for a dialog or another program
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    other.setFocus();
    QApplication::processEvents();
    EXPECT_EQ(activeTab(), "Document");
    EXPECT_TRUE(documentTools());

    other.close();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    QApplication::processEvents();
    // The focus comes back to the pane that had it; later activations leave it there.
    EXPECT_EQ(QApplication::focusWidget(), f.MemoDoc);
    EXPECT_TRUE(log.tabs.isEmpty());
    EXPECT_EQ(activeTab(), "Document");
}
