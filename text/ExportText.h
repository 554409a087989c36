#pragma once

#include "text/Automation.h"
#include "text/TextPane.h"

namespace qm::text {

// The program identifier of the word processor's application object.
inline constexpr QStringView kWordProgId{u"Word.Application"};

// Export Text: starts the word processor, adds a document, types the pane's
// text into it while it is hidden, then shows it maximised in front. Every
// reference is released on the way out, selection first and application
// last. A failure after the document was added closes that document unsaved;
// nothing else is undone. Throws qm::Error.
void exportText(automation::AutomationServer& server, const TextPane& pane);

} // namespace qm::text
