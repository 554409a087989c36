/*
 * Compile-time names for ribbon items, bars and tabs, in three runs: items first, then bars, then
 * tabs. Each value is its own identifier spelled as text, so a name used in code and the name in
 * the definition read the same.
 */
#pragma once

// The component names of the ribbon's items, bars and tabs, spelled once. Code
// and tests look items up by these constants, never by a literal.
namespace qm::ribbon::names {

// Item names: Ribbon::item finds a RibbonItem by these through byName_, and a name the definition
// lacks gives null there rather than failing.
inline constexpr char dxBarButtonFitWidth[] = "dxBarButtonFitWidth";
inline constexpr char dxBarButtonHelp[] = "dxBarButtonHelp";
inline constexpr char dxBarButtonOCR[] = "dxBarButtonOCR";
inline constexpr char dxBarButtonOpen[] = "dxBarButtonOpen";
inline constexpr char dxBarButtonPaste[] = "dxBarButtonPaste";
inline constexpr char dxBarButtonRecognizeAllPages[] = "dxBarButtonRecognizeAllPages";
inline constexpr char dxBarButtonSaveSearchablePdf[] = "dxBarButtonSaveSearchablePdf";
inline constexpr char dxBarButtonTour[] = "dxBarButtonTour";
inline constexpr char dxBarEditContrast[] = "dxBarEditContrast";
inline constexpr char dxBarEditIntensity[] = "dxBarEditIntensity";
inline constexpr char dxBarEditRate[] = "dxBarEditRate";
inline constexpr char dxBarLargeButtonClearTextWindow[] = "dxBarLargeButtonClearTextWindow";
inline constexpr char dxBarLargeButtonClearimageselection[] = "dxBarLargeButtonClearimageselection";
inline constexpr char dxBarLargeButtonContrast[] = "dxBarLargeButtonContrast";
// Split over two lines only for width; the value is still the identifier itself.
inline constexpr char dxBarLargeButtonCopyallTextstoClipboard[] =
    "dxBarLargeButtonCopyallTextstoClipboard";
inline constexpr char dxBarLargeButtonCopyimageselection[] = "dxBarLargeButtonCopyimageselection";
inline constexpr char dxBarLargeButtonCrop[] = "dxBarLargeButtonCrop";
inline constexpr char dxBarLargeButtonEnlarge[] = "dxBarLargeButtonEnlarge";
inline constexpr char dxBarLargeButtonExportText[] = "dxBarLargeButtonExportText";
inline constexpr char dxBarLargeButtonFitImage[] = "dxBarLargeButtonFitImage";
inline constexpr char dxBarLargeButtonHomepage[] = "dxBarLargeButtonHomepage";
inline constexpr char dxBarLargeButtonRedo[] = "dxBarLargeButtonRedo";
inline constexpr char dxBarLargeButtonReduce[] = "dxBarLargeButtonReduce";
inline constexpr char dxBarLargeButtonRemoveLineBreaks[] = "dxBarLargeButtonRemoveLineBreaks";
inline constexpr char dxBarLargeButtonRotateACW[] = "dxBarLargeButtonRotateACW";
inline constexpr char dxBarLargeButtonRotateCW[] = "dxBarLargeButtonRotateCW";
inline constexpr char dxBarLargeButtonSaveText[] = "dxBarLargeButtonSaveText";
inline constexpr char dxBarLargeButtonScan[] = "dxBarLargeButtonScan";
inline constexpr char dxBarLargeButtonSharpen[] = "dxBarLargeButtonSharpen";
inline constexpr char dxBarLargeButtonUndo[] = "dxBarLargeButtonUndo";
inline constexpr char dxBarSubItemSelection[] = "dxBarSubItemSelection";
inline constexpr char dxBarSubItemLanguage[] = "dxBarSubItemLanguage";

// Bar names: Ribbon::bar matches them with qstrcmp against each bar definition's name, and
// Ribbon::barWidget against the widgets built for the bars a tab shows.
inline constexpr char BarManagerBarAutoSharpen[] = "BarManagerBarAutoSharpen";
inline constexpr char BarManagerBarContrast[] = "BarManagerBarContrast";
inline constexpr char BarManagerBarDocument[] = "BarManagerBarDocument";
inline constexpr char BarManagerBarHelp[] = "BarManagerBarHelp";
inline constexpr char BarManagerBarImage[] = "BarManagerBarImage";
inline constexpr char BarManagerBarLanguage[] = "BarManagerBarLanguage";
inline constexpr char BarManagerBarPages[] = "BarManagerBarPages";
// Ribbon takes the quick access toolbar's starting items from whichever bar the definition names
// as quickAccessBar.
inline constexpr char BarManagerBarQuickAccessToolbar[] = "BarManagerBarQuickAccessToolbar";
inline constexpr char BarManagerBarQuickOCR[] = "BarManagerBarQuickOCR";

// Tab names: Ribbon::tabIndex matches them against each tab definition's name, and an unknown name
// gives -1.
inline constexpr char tabHelp[] = "tabHelp";
inline constexpr char tabHome[] = "tabHome";
inline constexpr char tabImage[] = "tabImage";
inline constexpr char tabText[] = "tabText";

} // namespace qm::ribbon::names
