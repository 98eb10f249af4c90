#pragma once
// Counts the TCP handshakes this test program starts towards one loopback port: every connect() of the
// process passes through the counter on its way to the C library, and a call that starts a handshake (it
// connects at once or is left in progress) counts. A call that only asks how an earlier one ended does not.
#include <cstdint>

void CountConnectsTo(std::uint16_t port); // 0: stop counting
int ConnectsCounted();
// While set, a connect() to the counted port that only asks how a finished handshake ended waits until
// the peer's reset has closed the descriptor (a second at most), as a busy machine may let it: the reset
// then lands between the socket's notice and the socket's own check.
void HoldChecksUntilReset(bool hold);
