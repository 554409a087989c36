#pragma once

#include "text/Automation.h"

namespace qm::text {

// The automation server the export talks to on this platform: the
// LibreOffice Writer backend where it was built, else one that knows no
// program identifier (the export then fails with the creation error).
automation::AutomationServer& platformAutomationServer();

} // namespace qm::text
