#pragma once
// Stand-ins for simulation, floating-block and generator operations that are
// still being written elsewhere; removed as soon as the real ones land.

struct Grenade {
    float pos[3];
    float vel[3];
    float explodeat;
    int owner;
};
void grenadethrow(Grenade* g, int player, float now, float fuse);
int grenadestep(Grenade* g, float dt);

int maplineclear(const float* a, const float* b);
int playeraimfilter(int player, const float* point);

// Floating chunks: one scan, the server's removal of new chunks, borders.
void detachupdate();
// Removes every floating chunk of a freshly loaded map.
void detachsweep();

#include <cstddef>
#include <cstdint>
// CRC-32 of the client executable in network byte order.
uint32_t releasevalue(const void* bytes, size_t length);
