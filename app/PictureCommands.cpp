#include "app/MainWindow.h"

void TMainForm::dxBarLargeButtonFitImageClick() {}

void TMainForm::dxBarButtonFitWidthClick() {}

void TMainForm::dxBarLargeButtonEnlargeClick() {}

void TMainForm::dxBarLargeButtonReduceClick() {}

void TMainForm::dxBarLargeButtonRotateACWClick() {}

void TMainForm::dxBarLargeButtonRotateCWClick() {}

void TMainForm::dxBarLargeButtonCropClick() {}

void TMainForm::dxBarLargeButtonCopyimageselectionClick() {}

void TMainForm::dxBarLargeButtonClearimageselectionClick() {}

void TMainForm::dxBarLargeButtonUndoClick() {}

void TMainForm::dxBarLargeButtonRedoClick() {}
