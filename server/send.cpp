#include "server/send.h"

#include "server/serverstate.h"
#include "simulation/player.h"

#include <cstring>
#include <enet/enet.h>

namespace {

ENetPacket* makepacket(const void* data, int length, int kind)
{
    return enet_packet_create(data, size_t(length),
                              kind == SEND_UNSEQUENCED ? ENET_PACKET_FLAG_UNSEQUENCED : ENET_PACKET_FLAG_RELIABLE);
}

int inset(int set, int subject, int slot)
{
    const PlayerState& p = players[slot];
    if (!p.connected || !p.peer)
        return 0;
    switch (set) {
    case TO_CONNECTED_OTHERS:
        return slot != subject;
    case TO_JOINED_OTHERS:
        return slot != subject && p.team >= 0;
    case TO_JOINED:
        return p.team >= 0;
    }
    return 0;
}

} // namespace

void sendone(int slot, const void* data, int length, int kind)
{
    if (slot < 0 || slot >= MAX_PLAYERS || !players[slot].connected || !players[slot].peer)
        return;
    ENetPacket* packet = makepacket(data, length, kind);
    if (packet && enet_peer_send(players[slot].peer, 0, packet) != 0)
        enet_packet_destroy(packet);
}

void sendset(int set, int subject, const void* data, int length, int kind)
{
    if (!server.game.host)
        return;
    ENetPacket* packet = makepacket(data, length, kind);
    if (!packet)
        return;
    if (set == TO_ALL) {
        broadcast(&server.game, packet);
        return;
    }
    for (int i = 0; i < MAX_PLAYERS; i++)
        if (inset(set, subject, i))
            enet_peer_send(players[i].peer, 0, packet);
    if (packet->referenceCount == 0)
        enet_packet_destroy(packet);
}

void sendservertext(const char* text)
{
    unsigned char message[128];
    size_t n = strnlen(text, sizeof message - 2);
    message[0] = 14;
    memcpy(message + 1, text, n);
    message[n + 1] = 0;
    sendset(TO_ALL, -1, message, int(n + 2), SEND_RELIABLE);
}

void putword(unsigned char* at, unsigned value)
{
    at[0] = (unsigned char)value;
    at[1] = (unsigned char)(value >> 8);
    at[2] = (unsigned char)(value >> 16);
    at[3] = (unsigned char)(value >> 24);
}

void putfloat(unsigned char* at, float value)
{
    unsigned bits;
    memcpy(&bits, &value, 4);
    putword(at, bits);
}

unsigned getword(const unsigned char* at)
{
    return unsigned(at[0]) | unsigned(at[1]) << 8 | unsigned(at[2]) << 16 | unsigned(at[3]) << 24;
}

float getfloat(const unsigned char* at)
{
    unsigned bits = getword(at);
    float value;
    memcpy(&value, &bits, 4);
    return value;
}
