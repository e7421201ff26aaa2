#pragma once
// Game ports for servers started by tests. Many test programs run at once
// (ctest -j, and other checkouts on the same machine), and the fixed game
// port may be held by a real server, so every test server gets a port of its
// own: free on all local addresses when claimed, below the kernel's range of
// ephemeral ports (where client sockets would take it), never the game or
// master port, and claimed through a lock (flock) on a file in /tmp so that no
// other test process picks it while the claim is held. Releasing removes the
// file; a test that crashed leaves its file behind, but the kernel drops its
// lock with the process, so the port is free to claim again.
#include <cstdint>

struct PortClaim {
    uint16_t port = 0;
    int lock = -1; // the lock file's descriptor while claimed
    char path[64] = {};
};

// 1 with a claimed port, 0 when none could be found.
int claimport(PortClaim* claim);
// 1 when this port is free and now claimed.
int claimportnumber(uint16_t port, PortClaim* claim);
void releaseport(PortClaim* claim);
