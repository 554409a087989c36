/*
 * Tests the ribbon in two layers. The table tests check the definition from quillmoorRibbon():
 * stored shortcut codes, that links and menu entries name defined items, that pictures exist, and
 * that accelerator marks are removed from captions. The AppTest cases check the built Ribbon in
 * the window: which bars each tab shows, how many buttons buttonsOf finds for an item, unreachable
 * hidden bars, menu order and accessible names, the context menu for the quick access toolbar and
 * minimising, and names for assistive tools. The helpers in the anonymous namespace read menus and
 * the group panel for these checks.
 */
#include "AppFixture.h"

#include "app/ribbon/ItemNames.h"
#include "app/ribbon/RibbonWidgets.h"
#include "image/widgets/PictureView.h"

#include <QLabel>
#include <QPlainTextEdit>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QTabBar>

using namespace qm::ribbon;

namespace {

// Separators come out as "-", so the comparisons also pin down where they sit.
QStringList menuTexts(QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// Matches the full text including '&' marks, and returns null when no entry matches.
QAction* action(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// Walks only the direct children of the group panel, in child order, and skips hidden bars, so the
// list shows what the active tab displays.
QStringList groupCaptions(Ribbon& r) {
    QStringList out;
    for (QObject* c : r.groupPanel()->children())
        if (auto* bar = qobject_cast<BarWidget*>(c); bar && !bar->isHidden())
            out << bar->caption();
    return out;
}

} // namespace

// Each stored number must decode to the key combination listed beside it; 0 gives an empty
// combination.
TEST(RibbonTable, StoredShortcutsAreTheirKeys) {
    struct Case {
        int code;
        QKeyCombination key;
    } cases[] = {
        {16467, QKeyCombination(Qt::ControlModifier, Qt::Key_S)},
        {32856, QKeyCombination(Qt::AltModifier, Qt::Key_X)},
        {16472, QKeyCombination(Qt::ControlModifier, Qt::Key_X)},
        {16451, QKeyCombination(Qt::ControlModifier, Qt::Key_C)},
        {0x2000 | 0x41, QKeyCombination(Qt::ShiftModifier, Qt::Key_A)},
        {0, QKeyCombination()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keyFromStoredCode(c.code), c.key) << c.code;
}

// has() compares names by content with qstrcmp and scans the whole item list each time. Every link
// and menu entry must name an item, and every picture index below kPictureCount must render at
// both 16 and 64 pixels.
TEST(RibbonTable, EveryLinkNamesAnItemAndEveryPictureExists) {
    const RibbonDef& def = quillmoorRibbon();
    auto has = [&](const char* name) {
        for (const ItemDef& i : def.items)
            if (qstrcmp(i.name, name) == 0)
                return true;
        return false;
    };
    for (const BarDef& b : def.bars)
        for (const LinkDef& l : b.links)
            EXPECT_TRUE(has(l.item)) << l.item;
    for (const ItemDef& i : def.items) {
        for (const char* m : i.menu)
            EXPECT_TRUE(has(m)) << m;
        // A negative picture index means the item has no picture.
        if (i.picture >= 0) {
            EXPECT_FALSE(picture(i.picture).isNull()) << i.name;
        }
    }
    for (int p = 0; p < kPictureCount; ++p) {
        const QIcon icon = picture(p);
        EXPECT_FALSE(icon.pixmap(16, 16).isNull()) << p;
        EXPECT_FALSE(icon.pixmap(64, 64).isNull()) << p;
    }
}

// A single '&' is removed and "&&" collapses to a literal '&'.
TEST(RibbonTable, CaptionsLoseTheirAcceleratorMarks) {
    EXPECT_EQ(plainCaption("O&CR"), "OCR");
    EXPECT_EQ(plainCaption("&Open..."), "Open...");
    EXPECT_EQ(plainCaption("Fish && Chips"), "Fish & Chips");
    EXPECT_EQ(plainCaption("Fit Image"), "Fit Image");
}

TEST_F(AppTest, TabsShowTheirGroupsAndQuickOcrIsOneSetOfButtons) {
    struct Case {
        const char* tab;
        QStringList groups;
    } cases[] = {
        {names::tabHome, {"Quick OCR", "All Pages", "Language"}},
        {names::tabHelp, {"Help"}},
        {names::tabText, {"Quick OCR", "Document"}},
        {names::tabImage, {"Quick OCR", "Image"}},
    };
    Ribbon& r = ribbon();
    // Both contexts are shown before the loop, which then activates each tab by looking up its
    // name.
    r.showContext(0);
    r.showContext(1);
    for (const Case& c : cases) {
        r.setActiveTab(r.tabIndex(c.tab));
        EXPECT_EQ(groupCaptions(r), c.groups) << c.tab;
    }
    // OCR: one button in the group, whatever the tab, and one on the quick access toolbar.
    EXPECT_EQ(r.buttonsOf(r.item(names::dxBarButtonOCR)).size(), 2u);
    // Save Text sits on Quick OCR and on the Document bar.
    EXPECT_EQ(r.buttonsOf(r.item(names::dxBarLargeButtonSaveText)).size(), 2u);
    // The pages commands sit on the Home tab alone, named for screen readers in full.
    const struct {
        const char* item;
        const char* name;
    } pages[] = {{names::dxBarButtonRecognizeAllPages, "Recognize all pages"},
                 {names::dxBarButtonSaveSearchablePdf, "Save as searchable PDF"}};
    // Each pages command must have exactly one button, whose accessible name is the full wording
    // rather than the caption.
    for (const auto& p : pages) {
        const auto buttons = r.buttonsOf(r.item(p.item));
        ASSERT_EQ(buttons.size(), 1u) << p.name;
        EXPECT_EQ(buttons[0]->accessibleName(), p.name);
    }
}

// Although their names contain "LargeButton", Undo and Redo must each have one button in a form
// other than Large, while Fit Image's first button must be Large.
TEST_F(AppTest, UndoAndRedoAreNeverLarge) {
    for (const char* name : {names::dxBarLargeButtonUndo, names::dxBarLargeButtonRedo}) {
        const auto buttons = ribbon().buttonsOf(ribbon().item(name));
        ASSERT_EQ(buttons.size(), 1u);
        EXPECT_NE(static_cast<RibbonButton*>(buttons[0])->form(), ButtonForm::Large);
    }
    const auto fit = ribbon().buttonsOf(ribbon().item(names::dxBarLargeButtonFitImage));
    EXPECT_EQ(static_cast<RibbonButton*>(fit[0])->form(), ButtonForm::Large);
}

// Items on hidden bars still exist in the ribbon, but they have no buttons and no widget carrying
// their name anywhere under the window.
TEST_F(AppTest, HiddenBarsCannotBeReached) {
    Ribbon& r = ribbon();
    for (const char* name :
         {names::dxBarEditContrast, names::dxBarLargeButtonContrast, names::dxBarEditIntensity,
          names::dxBarEditRate, names::dxBarLargeButtonSharpen}) {
        ASSERT_NE(r.item(name), nullptr) << name;
        EXPECT_TRUE(r.buttonsOf(r.item(name)).empty()) << name;
        EXPECT_EQ(r.window()->findChild<QWidget*>(name), nullptr) << name;
    }
}

TEST_F(AppTest, SelectionMenuHoldsItsItemsInOrder) {
    const auto buttons = ribbon().buttonsOf(ribbon().item(names::dxBarSubItemSelection));
    ASSERT_EQ(buttons.size(), 1u);
    QMenu* menu = static_cast<RibbonButton*>(buttons[0])->menu();
    ASSERT_NE(menu, nullptr);
    // The last entry reads "Paste" here, but the accessibility test below expects "Paste picture"
    // as its name.
    EXPECT_EQ(menuTexts(menu),
              QStringList({"Crop image to selected area", "Copy image selection to clipboard",
                           "Clear image selection", "Paste"}));
}

// Screen readers hear an entry's full wording; pressing it runs the command.
TEST_F(AppTest, SelectionMenuEntriesAreNamedByTheirFullWording) {
    const auto buttons = ribbon().buttonsOf(ribbon().item(names::dxBarSubItemSelection));
    ASSERT_EQ(buttons.size(), 1u);
    QMenu* menu = static_cast<RibbonButton*>(buttons[0])->menu();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(menu);
    ASSERT_NE(list, nullptr);
    QStringList names;
    // Every child must be a MenuItem whose parent is the menu's own interface, so a screen reader
    // can walk the entries both down and up.
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface* entry = list->child(i);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->role(), QAccessible::MenuItem);
        EXPECT_EQ(entry->parent(), list);
        names << entry->text(QAccessible::Name);
    }
    EXPECT_EQ(names,
              QStringList({"Crop image to selected area", "Copy image selection to clipboard",
                           "Clear image selection", "Paste picture"}));

    QAction* paste = ribbon().item(names::dxBarButtonPaste)->action();
    QSignalSpy pressed(paste, &QAction::triggered);
    // Index 3 is the Paste entry. Its press action must fire the Paste item's QAction, and
    // processEvents lets a queued trigger arrive before the count is read.
    QAccessibleInterface* entry = list->child(3);
    ASSERT_NE(entry->actionInterface(), nullptr);
    entry->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCoreApplication::processEvents();
    EXPECT_EQ(pressed.count(), 1);
}

TEST_F(AppTest, ContextMenuOffersTheQuickAccessToolbarAndMinimising) {
    Ribbon& r = ribbon();
    RibbonItem* ocr = r.item(names::dxBarButtonOCR);
    RibbonItem* fit = r.item(names::dxBarLargeButtonFitImage);

    // Created without a parent, so the unique_ptr owns each menu. OCR called with true starts with
    // Remove; Fit Image called with false starts with Add; a null item gives only the position and
    // minimise entries.
    std::unique_ptr<QMenu> menu(r.createContextMenu(ocr, true, nullptr));
    EXPECT_EQ(menuTexts(menu.get()), QStringList({"&Remove from Quick Access Toolbar", "-",
                                                  "&Show Quick Access Toolbar Below the Ribbon",
                                                  "-", "Mi&nimize the Ribbon"}));

    menu.reset(r.createContextMenu(fit, false, nullptr));
    EXPECT_EQ(menuTexts(menu.get()).first(), "&Add to Quick Access Toolbar");
    // Adding gives Fit Image a second button. A fresh menu then shows Add disabled rather than
    // leaving it out.
    action(menu.get(), "&Add to Quick Access Toolbar")->trigger();
    EXPECT_TRUE(r.isOnQuickAccess(fit));
    EXPECT_EQ(r.buttonsOf(fit).size(), 2u);
    menu.reset(r.createContextMenu(fit, false, nullptr));
    EXPECT_FALSE(action(menu.get(), "&Add to Quick Access Toolbar")->isEnabled());

    // The position entry flips its wording between Below and Above each time it is triggered.
    action(menu.get(), "&Show Quick Access Toolbar Below the Ribbon")->trigger();
    EXPECT_TRUE(r.isQuickAccessBelow());
    menu.reset(r.createContextMenu(nullptr, false, nullptr));
    EXPECT_EQ(menuTexts(menu.get()), QStringList({"&Show Quick Access Toolbar Above the Ribbon",
                                                  "-", "Mi&nimize the Ribbon"}));
    action(menu.get(), "&Show Quick Access Toolbar Above the Ribbon")->trigger();
    EXPECT_FALSE(r.isQuickAccessBelow());

    menu.reset(r.createContextMenu(nullptr, false, nullptr));
    // Minimise is a checkable toggle. Triggering it hides the group panel, and a newly built menu
    // shows it checked.
    QAction* minimize = action(menu.get(), "Mi&nimize the Ribbon");
    EXPECT_TRUE(minimize->isCheckable());
    minimize->trigger();
    EXPECT_TRUE(r.isMinimized());
    EXPECT_TRUE(r.groupPanel()->isHidden());
    menu.reset(r.createContextMenu(nullptr, false, nullptr));
    EXPECT_TRUE(action(menu.get(), "Mi&nimize the Ribbon")->isChecked());

    // Removing OCR from the toolbar leaves it its single group button.
    menu.reset(r.createContextMenu(ocr, true, nullptr));
    action(menu.get(), "&Remove from Quick Access Toolbar")->trigger();
    EXPECT_FALSE(r.isOnQuickAccess(ocr));
    EXPECT_EQ(r.buttonsOf(ocr).size(), 1u);
}

// When minimised, clicking a tab shows its groups until a command runs; the groups then hide again
// and the ribbon stays minimised.
TEST_F(AppTest, AMinimisedRibbonShowsGroupsForATabClickUntilACommandRuns) {
    TMainForm& f = activeWindow();
    Ribbon& r = ribbon();
    r.setMinimized(true);
    QTabBar* tabs = r.tabBar();
    // Tab 1 is expected to be Help.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    EXPECT_EQ(activeTab(), "Help");
    EXPECT_FALSE(r.groupPanel()->isHidden());
    // Removes only the window's own slots from Help, so clicking it opens nothing, while the
    // ribbon's hiding of the groups still runs.
    QObject::disconnect(&f.item(names::dxBarButtonHelp), &RibbonItem::clicked, &f, nullptr);
    f.item(names::dxBarButtonHelp).click();
    EXPECT_TRUE(r.groupPanel()->isHidden());
    EXPECT_TRUE(r.isMinimized());
}

TEST_F(AppTest, ItemsAndTabsAreNamedForAssistiveTools) {
    Ribbon& r = ribbon();
    // For every button: the accessible name is the plain caption, the description is the hint, and
    // the tooltip begins with the hint, possibly followed by the shortcut, as in "OCR (Ctrl+S)".
    for (RibbonItem* item : r.items())
        for (QWidget* b : r.buttonsOf(item)) {
            EXPECT_EQ(b->accessibleName(), item->plainCaption()) << item->def().name;
            EXPECT_EQ(b->accessibleDescription(), item->hint()) << item->def().name;
            EXPECT_TRUE(b->toolTip().startsWith(item->hint())) << item->def().name;
        }
    RibbonItem* undo = r.item(names::dxBarLargeButtonUndo);
    // Changing the hint must reach the existing button at once. Undo's tooltip carries no shortcut
    // suffix, so it equals the hint exactly.
    undo->setHint(QStringLiteral("Undo Rotate 90.00"));
    QWidget* undoButton = r.buttonsOf(undo).front();
    EXPECT_EQ(undoButton->accessibleDescription(), "Undo Rotate 90.00");
    EXPECT_EQ(undoButton->toolTip(), "Undo Rotate 90.00");
    EXPECT_EQ(r.buttonsOf(r.item(names::dxBarButtonOCR)).front()->toolTip(), "OCR (Ctrl+S)");

    activeWindow();
    QAccessibleInterface* tabs = QAccessible::queryAccessibleInterface(r.tabBar());
    ASSERT_NE(tabs, nullptr);
    QStringList pageTabs;
    for (int i = 0; i < tabs->childCount(); ++i) {
        QAccessibleInterface* child = tabs->child(i);
        // Invisible page tabs are skipped; only Home, Help and Image are expected to be visible at
        // this point.
        if (child && child->role() == QAccessible::PageTab && !child->state().invisible)
            pageTabs << child->text(QAccessible::Name);
    }
    EXPECT_EQ(pageTabs, QStringList({"Home", "Help", "Image"}));
    EXPECT_FALSE(window().ImageEnVect->accessibleName().isEmpty());
    EXPECT_FALSE(window().MemoDoc->accessibleName().isEmpty());
    // The status panel is read by its text, the status line, and described as such.
    EXPECT_FALSE(window().dxStatusBarPanel->accessibleDescription().isEmpty());
}
