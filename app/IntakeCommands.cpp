#include "app/MainWindow.h"

void TMainForm::LoadImageFile(const QString&) {}

void TMainForm::UpdateUndoRedoButtons() {}

void TMainForm::WriteStatusLine() {}

void TMainForm::dxBarButtonOpenClick() {}
