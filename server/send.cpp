/*
 * Hands messages to ENet at once, on channel 0. sendone and sendset take finished bytes;
 * sendposition and sendservertext encode a record first and go through sendset. A packet belongs
 * to ENet once a peer has accepted it; one that no peer accepted in sendone or in the slot loop of
 * sendset is destroyed there.
 */
#include "server/send.h"

#include "server/serverstate.h"
#include "simulation/player.h"

#include "net/messages.h"

#include <cstdio>
#include <enet/enet.h>

namespace {

ENetPacket* makepacket(const void* data, int length, int kind)
{
    // ENet copies the bytes, so callers may pass a buffer on their stack. A kind other than
    // SEND_UNSEQUENCED is sent reliably.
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
    // TO_ALL would end here as well, but sendset handles it before asking.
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
    // Each accepted send raises the count, so zero means that no peer took the shared packet and
    // ENet will not free it.
    if (packet->referenceCount == 0)
        enet_packet_destroy(packet);
}

void sendposition(int slot, int set)
{
    VectorMessage m{slot, {players[slot].pos[0], players[slot].pos[1], players[slot].pos[2]}};
    uint8_t out[MESSAGE_MAX_BYTES];
    sendset(set, slot, out, int(encodeposition(m, out)), SEND_UNSEQUENCED);
}

void sendservertext(const char* text)
{
    ChatMessage m{};
    m.mode = CHAT_SERVER;
    m.slot = -1;
    snprintf(m.text, sizeof m.text, "%s", text);
    uint8_t out[MESSAGE_MAX_BYTES];
    sendset(TO_ALL, -1, out, int(encodeserverchat(m, out)), SEND_RELIABLE);
}

