#include "app/MainWindow.h"

void TMainForm::dxBarLargeButtonScanClick() {}
