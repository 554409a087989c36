#include "app/MainWindow.h"

bool TMainForm::EngineAvailable() const {
    return true;
}

void TMainForm::CreateFormRecognizer() {}

void TMainForm::ReleaseRecognizer() {}

void TMainForm::PrepareRecognizer() {}

void TMainForm::dxBarButtonOCRClick() {}
