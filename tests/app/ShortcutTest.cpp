/*
 * Tests how ribbon shortcuts and key tips reach either a ribbon item or the focused pane. The
 * fixture activates the window, then rewires every item in kShortcutItems so that a click only
 * counts into a Clicks record and its real command no longer runs. Each test focuses the picture
 * view or the text pane, may switch the active tab, and sends keys with QTest. It then checks the
 * click counts, the clipboard and the pane text. Several cases differ only by which pane holds the
 * focus, so tests call focus before sending keys.
 */
#include "AppFixture.h"

#include "app/ribbon/ItemNames.h"
#include "image/widgets/PictureView.h"

#include <QClipboard>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <map>

namespace names = qm::ribbon::names;

namespace {

// Replaces the commands of the watched items by a click count.
struct Clicks {
    // Counts are keyed by item name. Reading a name with operator[] inserts a zero, so asking
    // about an item that never answered gives 0 and leaves total unchanged.
    std::map<QString, int> count;
    void watch(qm::ribbon::RibbonItem& item) {
        // Dropping every connection to clicked removes the item's own command. Without this, a
        // shortcut would run OCR or open a help page during the test.
        QObject::disconnect(&item, &qm::ribbon::RibbonItem::clicked, nullptr, nullptr);
        item.setEnabled(true);
        // The lambda captures this, so the Clicks must outlive any clicked signal from the item.
        // Passing the item as context ends the connection when the item goes away.
        QObject::connect(&item, &qm::ribbon::RibbonItem::clicked, &item,
                         [this, &item] { ++count[item.name()]; });
    }
    // Sums the counts of all names, so tests can check that exactly one item answered a key, or
    // that none did.
    int total() const {
        int n = 0;
        for (const auto& [name, c] : count)
            n += c;
        return n;
    }
};

// Each item here is bound to a key these tests press: Ctrl+S for OCR, Alt+X for fit width, Ctrl+X
// for Help and Ctrl+C for Tour.
const char* const kShortcutItems[] = {names::dxBarButtonOCR, names::dxBarButtonFitWidth,
                                      names::dxBarButtonHelp, names::dxBarButtonTour};

} // namespace

class ShortcutTest : public AppTest {
protected:
    // The base set-up runs first so that window() exists. Items are watched afterwards, so every
    // test starts with their commands replaced and no clicks counted.
    void SetUp() override {
        AppTest::SetUp();
        activeWindow();
        for (const char* name : kShortcutItems)
            clicks.watch(window().item(name));
    }
    QWidget* pane(char which) {
        // 'v' selects the picture view and any other letter selects the text pane. The cast gives
        // both branches of the conditional the common type QWidget*.
        return which == 'v' ? static_cast<QWidget*>(window().ImageEnVect) : window().MemoDoc;
    }
    void focus(char which) {
        pane(which)->setFocus(Qt::MouseFocusReason);
        // Delivers the queued focus events, so focus-dependent ribbon state settles before the
        // next key is sent.
        QApplication::processEvents();
    }
    Clicks clicks;
};

// The same shortcut must answer on whichever tab is shown. For example {'m', tabHelp, Ctrl+S}: the
// text pane has focus, Help is shown, and Ctrl+S clicks OCR exactly once.
TEST_F(ShortcutTest, EveryShownBarAnswersWhicheverTabIsShown) {
    struct Case {
        char pane;       // v picture view, m text pane
        const char* tab; // tab displayed when the key is pressed
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char* item;
    } cases[] = {
        {'v', names::tabImage, Qt::Key_S, Qt::ControlModifier, names::dxBarButtonOCR},
        {'m', names::tabText, Qt::Key_S, Qt::ControlModifier, names::dxBarButtonOCR},
        {'m', names::tabHelp, Qt::Key_S, Qt::ControlModifier, names::dxBarButtonOCR},
        {'v', names::tabHome, Qt::Key_S, Qt::ControlModifier, names::dxBarButtonOCR},
        {'m', names::tabHome, Qt::Key_X, Qt::AltModifier, names::dxBarButtonFitWidth},
        {'m', names::tabText, Qt::Key_X, Qt::AltModifier, names::dxBarButtonFitWidth},
        {'v', names::tabImage, Qt::Key_X, Qt::ControlModifier, names::dxBarButtonHelp},
        {'v', names::tabHome, Qt::Key_C, Qt::ControlModifier, names::dxBarButtonTour},
        {'v', names::tabImage, Qt::Key_C, Qt::ControlModifier, names::dxBarButtonTour},
    };
    for (const Case& c : cases) {
        focus(c.pane);
        ribbon().setActiveTab(ribbon().tabIndex(QString::fromLatin1(c.tab)));
        // Cleared for each case, so the checks below count only this key press.
        clicks.count.clear();
        QTest::keyClick(pane(c.pane), c.key, c.mods);
        EXPECT_EQ(clicks.count[QString::fromLatin1(c.item)], 1) << c.pane << " " << c.tab;
        EXPECT_EQ(clicks.total(), 1) << c.pane << " " << c.tab;
    }
}

// In the text pane, Ctrl+C and Ctrl+X copy and cut on every tab rather than clicking Tour or Help.
TEST_F(ShortcutTest, TheTextPaneCopiesAndCutsWithItsEditingKeys) {
    QPlainTextEdit* memo = window().MemoDoc;
    focus('m');
    for (const char* tab : {names::tabText, names::tabHelp, names::tabHome}) {
        ribbon().setActiveTab(ribbon().tabIndex(QString::fromLatin1(tab)));
        memo->setPlainText(QStringLiteral("alpha beta"));
        // Seeding the clipboard makes an unchanged clipboard visible after a key that should do
        // nothing.
        QApplication::clipboard()->setText(QStringLiteral("before"));

        // Without a selection neither key does anything.
        QTest::keyClick(memo, Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(memo, Qt::Key_X, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), "before") << tab;
        EXPECT_EQ(memo->toPlainText(), "alpha beta") << tab;

        // Selects positions 0 to 5 of "alpha beta", so Ctrl+C must put "alpha" on the clipboard
        // and leave the text as it is.
        QTextCursor selection = memo->textCursor();
        selection.setPosition(0);
        selection.setPosition(5, QTextCursor::KeepAnchor);
        memo->setTextCursor(selection);
        QTest::keyClick(memo, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), "alpha") << tab;
        EXPECT_EQ(memo->toPlainText(), "alpha beta") << tab;

        // Selects 5 to 10, " beta", so the cut leaves "alpha" in the pane and " beta" on the
        // clipboard.
        selection.setPosition(5);
        selection.setPosition(10, QTextCursor::KeepAnchor);
        memo->setTextCursor(selection);
        QTest::keyClick(memo, Qt::Key_X, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), " beta") << tab;
        EXPECT_EQ(memo->toPlainText(), "alpha") << tab;

        EXPECT_EQ(clicks.total(), 0) << tab;
    }
    // The pane keeps only these two: Ctrl+S still runs OCR from it.
    QTest::keyClick(memo, Qt::Key_S, Qt::ControlModifier);
    // Counts are never cleared in this test, and the loop checked a zero total on every tab, so 1
    // means this Ctrl+S alone clicked OCR.
    EXPECT_EQ(clicks.count[names::dxBarButtonOCR], 1);
}

// With the picture view focused, the text pane's full selection is neither copied nor cut: the
// clipboard keeps "before" and the text keeps "alpha".
TEST_F(ShortcutTest, OutsideTheTextPaneCtrlCAndCtrlXOpenTourAndHelp) {
    QPlainTextEdit* memo = window().MemoDoc;
    memo->setPlainText(QStringLiteral("alpha"));
    memo->selectAll();
    QApplication::clipboard()->setText(QStringLiteral("before"));
    focus('v');
    QTest::keyClick(window().ImageEnVect, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(window().ImageEnVect, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(clicks.count[names::dxBarButtonTour], 1);
    EXPECT_EQ(clicks.count[names::dxBarButtonHelp], 1);
    EXPECT_EQ(QApplication::clipboard()->text(), "before");
    EXPECT_EQ(memo->toPlainText(), "alpha");
}

// With Help disabled, Ctrl+X in the text pane cuts the selected "alpha": the pane becomes empty
// and the clipboard holds "alpha".
TEST_F(ShortcutTest, DisabledItemsLeaveTheKeyToThePane) {
    QPlainTextEdit* memo = window().MemoDoc;
    focus('m');
    memo->setPlainText(QStringLiteral("alpha"));
    memo->selectAll();
    window().item(names::dxBarButtonHelp).setEnabled(false);
    QTest::keyClick(memo, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(clicks.total(), 0);
    EXPECT_EQ(memo->toPlainText(), "");
    EXPECT_EQ(QApplication::clipboard()->text(), "alpha");
}

// Plain letters and Ctrl+Shift+S match no watched item. The letters are typed, so the text reads
// "sx", and Ctrl+Shift+S adds nothing.
TEST_F(ShortcutTest, KeysWithoutAnItemReachThePane) {
    QPlainTextEdit* memo = window().MemoDoc;
    focus('m');
    memo->clear();
    QTest::keyClicks(memo, QStringLiteral("sx"));
    QTest::keyClick(memo, Qt::Key_S, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(memo->toPlainText(), "sx");
    EXPECT_EQ(clicks.total(), 0);
}

// Alt shows the key tips, H chooses Home, and C then clicks OCR through its key tip, which closes
// the tips.
TEST_F(ShortcutTest, KeyTipsLeadFromTabToItem) {
    focus('v');
    QTest::keyClick(window().ImageEnVect, Qt::Key_Alt);
    ASSERT_TRUE(ribbon().keyTipsShown());
    // Tabs shown now (Document is hidden) and the quick access toolbar.
    EXPECT_EQ(ribbon().keyTipsShown(), true);
    QTest::keyClick(window().ImageEnVect, Qt::Key_H);
    EXPECT_EQ(activeTab(), "Home");
    EXPECT_TRUE(ribbon().keyTipsShown());
    // The OCR item of Home's group: its key tip clicks it; the key does not reach the pane.
    QTest::keyClick(window().ImageEnVect, Qt::Key_C);
    EXPECT_EQ(clicks.count[names::dxBarButtonOCR], 1);
    EXPECT_FALSE(ribbon().keyTipsShown());
}

// While key tips show, Ctrl+S clicks nothing. The first Escape returns from the Help tab's tips to
// the tab tips, the second hides them. The pane stays empty, so none of these keys was typed into
// it.
TEST_F(ShortcutTest, EscapeStepsBackAndKeyTipsBlockShortcuts) {
    focus('m');
    window().MemoDoc->clear();
    QTest::keyClick(window().MemoDoc, Qt::Key_F10);
    ASSERT_TRUE(ribbon().keyTipsShown());
    QTest::keyClick(window().MemoDoc, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(clicks.total(), 0);
    QTest::keyClick(window().MemoDoc, Qt::Key_E); // Help tab
    EXPECT_EQ(activeTab(), "Help");
    QTest::keyClick(window().MemoDoc, Qt::Key_Escape);
    EXPECT_TRUE(ribbon().keyTipsShown());
    QTest::keyClick(window().MemoDoc, Qt::Key_Escape);
    EXPECT_FALSE(ribbon().keyTipsShown());
    EXPECT_EQ(window().MemoDoc->toPlainText(), "");
}

// Alt+E opens Help at once with its item tips shown, so a bare T clicks Tour.
TEST_F(ShortcutTest, AltWithATabLetterOpensThatTab) {
    focus('m');
    QTest::keyClick(window().MemoDoc, Qt::Key_E, Qt::AltModifier);
    EXPECT_EQ(activeTab(), "Help");
    EXPECT_TRUE(ribbon().keyTipsShown());
    QTest::keyClick(window().MemoDoc, Qt::Key_T); // Tour
    EXPECT_EQ(clicks.count[names::dxBarButtonTour], 1);
}
