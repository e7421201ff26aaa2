/*
 * Collects outgoing messages in one fixed array and hands them to the network later, in the order
 * they were queued. The send functions turn a slot, a mask or a named set into receiver bits and
 * copy the bytes into an entry; outboxdeliver finds the peers behind those bits and passes each
 * message to the demo recorder as well. Receivers are chosen at queue time, so a later change of
 * team does not alter who gets a message.
 */
#include "server/outbox.h"

#include "net/messages.h"
#include "net/transport.h"
#include "server/demorecord.h"
#include "server/serverstate.h"
#include "server/spectators.h"
#include "simulation/player.h"

#include <cstdio>
#include <cstring>

namespace {

OutMessage outbox[OUTBOX_CAPACITY];
int queued = 0;

int inset(int set, int subject, int slot)
{
    const PlayerState& p = players[slot];
    if (!p.connected)
        return 0;
    switch (set) {
    case TO_ALL:
        return 1;
    case TO_CONNECTED_OTHERS:
        return slot != subject;
    case TO_JOINED_OTHERS:
        return slot != subject && p.team >= 0;
    case TO_JOINED:
        return p.team >= 0;
    }
    return 0;
}

OutMessage* nextentry()
{
    // A full outbox goes out at once rather than losing what follows.
    if (queued == OUTBOX_CAPACITY)
        outboxdeliver();
    return &outbox[queued++];
}

void queue(uint32_t receivers, const void* data, int length, int kind)
{
    // The upper bound keeps the memcpy below inside the entry's bytes. A length of 0 or an empty
    // receiver set uses up no entry.
    if (receivers == 0 || length <= 0 || length > int(MESSAGE_MAX_BYTES))
        return;
    OutMessage* m = nextentry();
    m->receivers = receivers;
    m->kind = uint8_t(kind);
    m->flush = 0;
    m->length = uint16_t(length);
    memcpy(m->bytes, data, size_t(length));
}

} // namespace

void sendone(int slot, const void* data, int length, int kind)
{
    if (slot >= 0 && slot < MAX_PLAYERS && players[slot].connected)
        queue(1u << slot, data, length, kind);
}

void sendto(uint32_t receivers, const void* data, int length, int kind)
{
    uint32_t connected = 0;
    for (int i = 0; i < MAX_PLAYERS; i++)
        if (players[i].connected)
            connected |= 1u << i;
    queue(receivers & connected, data, length, kind);
}

void sendset(int set, int subject, const void* data, int length, int kind)
{
    uint32_t receivers = 0;
    for (int i = 0; i < MAX_PLAYERS; i++)
        if (inset(set, subject, i))
            receivers |= 1u << i;
    queue(receivers, data, length, kind);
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

void sendflush()
{
    OutMessage* m = nextentry();
    *m = {};
    m->flush = 1;
}

int outboxcount()
{
    return queued;
}

const OutMessage& outboxat(int i)
{
    return outbox[i];
}

void outboxclear()
{
    queued = 0;
}

void outboxdeliver()
{
    int count = queued;
    // Emptied before the host check, so without a game host the queued messages are discarded and
    // do not pile up.
    queued = 0;
    if (!server.game.host)
        return;
    for (int i = 0; i < count; i++) {
        const OutMessage& m = outbox[i];
        if (m.flush) {
            netflush(&server.game);
            continue;
        }
        NetPeer* peers[MAX_PLAYERS + SPECTATORS_MAX];
        int n = 0;
        uint32_t delivered = 0;
        for (int s = 0; s < MAX_PLAYERS; s++)
            if ((m.receivers >> s & 1) && players[s].connected && players[s].peer) {
                // With receivers 0 and 2 in the mask and slot 2 gone since, peers holds only slot
                // 0's peer and delivered is 1.
                peers[n++] = players[s].peer;
                delivered |= 1u << s;
            }
        // What any player gets, every spectator gets once, on the same packet.
        if (n)
            n += spectatorpeers(peers + n);
        sendmany(peers, n, m.bytes, m.length, m.kind == SEND_RELIABLE);
        // The mask covers player slots, not spectators. It is 0 when no receiver was left, and the
        // recorder is called even then.
        demorecordmessage(delivered, m.bytes, m.length);
    }
}
