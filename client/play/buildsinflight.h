#pragma once
// The local player's builds on their way to the server and back. The server
// builds with the colour it holds for the player when the build arrives: the
// colour this client last sent before it. A slow echo may come back after a
// newer colour went out, so each build keeps the colour it was sent with and
// its echo is drawn in that. A build the server refuses never comes back; it
// is dropped when a later one does (echoes come back in the order sent).

void notebuildsent(int x, int y, int z, int colour);
// The colour the echoed build at x, y, z was sent with, or fallback when no
// build in flight lies there.
int echoedbuildcolour(int x, int y, int z, int fallback);
