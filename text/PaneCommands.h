#pragma once

#include "text/Encoding.h"
#include "text/TextPane.h"

#include <QString>
#include <QStringView>

namespace qm::text {

// Every lineBreak, scanned from the start without overlap, becomes one blank.
// Other control characters (a lone CR or LF where the break is CR LF) stay.
QString joinLines(QStringView text, QStringView lineBreak = kPlatformLineBreak);

// Clear Text Window.
void clearTextWindow(TextPane& pane);

// Remove Line Breaks: one replacement of the whole text.
void removeLineBreaks(TextPane& pane, QStringView lineBreak = kPlatformLineBreak);

// Copy all Texts to Clipboard: selects everything, then copies the selection.
void copyAllTexts(TextPane& pane);

} // namespace qm::text
