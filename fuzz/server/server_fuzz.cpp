// Fuzz entry point for the server's message handling on a live world: four
// joined players and one connected but not joined on a hilly map receive the
// input as a stream of messages, each followed by a game tick (movement,
// bases and intel, objects, grenades). Nothing may crash, every message the
// rules queue fits a message, and the players' positions stay finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "mapfixture.h"
#include "net/messages.h"
#include "server/grenades.h"
#include "server/outbox.h"
#include "server/receive.h"
#include "server/rules.h"
#include "server/serverstate.h"
#include "simulation/player.h"
#include "simulation/weapons.h"
#include "world/edit.h"

namespace {

constexpr int SLOTS = 5; // 0..3 joined, 4 connected only
constexpr float TICK = 1.0f / 60;

void checkoutbox()
{
    for (int i = 0; i < outboxcount(); i++)
        if (outboxat(i).length > MESSAGE_MAX_BYTES)
            abort();
    outboxclear();
}

void startgame()
{
    static bool loaded = false;
    if (!loaded) {
        // The rules' console notices (kicks, disconnects) are not under test.
        if (!freopen("/dev/null", "w", stdout))
            abort();
        loadheightmap(hillheight);
        loaded = true;
    }
    editreset();
    memset(static_cast<void*>(players), 0, sizeof players);
    for (PlayerState& p : players)
        p.team = -1;
    server = ServerState{};
    server.caplimit = 2;
    server.votetarget = -1;
    server.now = 1;
    placeobjectives();
    for (int slot = 0; slot < SLOTS; slot++) {
        players[slot].connected = 1;
        players[slot].playerid = slot;
        server.playercount++;
        if (slot < 4) {
            uint8_t join[MESSAGE_MAX_BYTES];
            size_t n = encodejoin(JoinMessage{slot & 1, slot >> 1 & 1, {'P', char('0' + slot)}}, join);
            handlemessage(slot, join, int(n));
        }
    }
    checkoutbox();
}

void tick()
{
    server.now += TICK;
    for (int slot = 0; slot < MAX_PLAYERS; slot++) {
        PlayerState& p = players[slot];
        if (!p.connected || p.team < 0 || !p.alive)
            continue;
        int fall = playermove(slot, TICK, server.now);
        if (fall > 0)
            damageplayer(slot, NO_ATTACKER, fall);
        if (p.alive)
            objectivecheck(slot);
        for (float v : p.pos)
            if (!std::isfinite(v))
                abort();
    }
    settleobjects();
    grenadesupdate(server.now, TICK);
    checkoutbox();
}

} // namespace

// Input: records of [slot byte][length byte][that many message bytes].
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    startgame();
    size_t at = 0;
    while (at + 2 <= size) {
        int slot = data[at] % SLOTS;
        size_t length = data[at + 1];
        at += 2;
        if (length > size - at)
            length = size - at;
        // An exactly sized copy, so that a read past the end is caught.
        std::vector<uint8_t> message(data + at, data + at + length);
        at += length;
        handlemessage(slot, message.data(), int(message.size()));
        checkoutbox();
        tick();
    }
    return 0;
}
