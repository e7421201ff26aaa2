#pragma once
// Game ports for servers started by tests. Many test programs run at once
// (ctest -j, and other checkouts on the same machine), and the fixed game
// port may be held by a real server, so every test server gets a port of its
// own: free on all local addresses when claimed, below the kernel's range of
// ephemeral ports (where client sockets would take it), never the game or
// master port, and claimed through a lock file in /tmp so that no other test
// process picks it while the claim is held.
#include <cstdint>

struct PortClaim {
    uint16_t port = 0;
    int lock = -1; // the lock file's descriptor while claimed
};

// 1 with a claimed port, 0 when none could be found.
int claimport(PortClaim* claim);
void releaseport(PortClaim* claim);
