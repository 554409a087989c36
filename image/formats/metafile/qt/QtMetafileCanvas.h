#pragma once

// The metafile canvas drawn with QPainter on a QImage.
#include "image/formats/metafile/MetafileCanvas.h"

namespace qm::metafile {

std::unique_ptr<MetafileCanvas> makeQtCanvas(int width, int height);

// Registers the QPainter canvas for programs that have a QGuiApplication.
void registerQtMetafileCanvas();

// For programs without one (the command-line tool): the first metafile drawn
// creates an offscreen QGuiApplication, which fonts need; no display is used.
void registerQtMetafileCanvasWithOwnGui();

} // namespace qm::metafile
