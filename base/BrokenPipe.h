#pragma once

namespace qm {

// Peers we talk to through pipes and sockets (the office, scanner backends)
// may go away mid-conversation. Writing to them then must fail with EPIPE
// instead of ending the whole program. Leaves a handler someone else set.
void keepRunningOnBrokenPipe();

} // namespace qm
