#include "app/MainWindow.h"

void TMainForm::dxBarLargeButtonClearTextWindowClick() {}

void TMainForm::dxBarLargeButtonRemoveLineBreaksClick() {}

void TMainForm::dxBarLargeButtonCopyallTextstoClipboardClick() {}

void TMainForm::dxBarLargeButtonSaveTextClick() {}

void TMainForm::dxBarLargeButtonExportTextClick() {}
