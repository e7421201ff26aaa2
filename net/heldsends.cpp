/*
 * Keeps a ring of waiting packets per peer slot, allocated for a whole host on its first push and
 * found again through a small table keyed by host pointer. heldpush appends, and each heldfeed
 * call moves packets on to ENet as window space opens. A queue belongs to the slot, not the
 * connection, so heldclear must run before the slot serves another peer. helddestroy reads the
 * host's peers and so needs the host still alive.
 */
#include "net/heldsends.h"

#include <enet/enet.h>

#include <cstdlib>

namespace {

struct HeldQueue {
    ENetPacket* packets[HELD_PACKETS_MAX];
    int head;
    int count;
};

// The queues of a host, one per peer slot, made on its first held packet.
struct HostQueues {
    const ENetHost* host;
    HeldQueue* queues;
};
constexpr int HOSTS_HOLDING_MAX = 8;
HostQueues holding[HOSTS_HOLDING_MAX];

HeldQueue* queuesof(const ENetHost* host)
{
    for (const HostQueues& h : holding)
        if (h.host == host && h.queues)
            return h.queues;
    return nullptr;
}

HeldQueue* queueof(const ENetPeer* peer)
{
    HeldQueue* queues = queuesof(peer->host);
    return queues ? &queues[peer - peer->host->peers] : nullptr;
}

HeldQueue* queuefor(ENetPeer* peer)
{
    if (HeldQueue* q = queueof(peer))
        return q;
    // Takes the first free place; when all are in use the result is nullptr and heldpush sends
    // directly.
    for (HostQueues& h : holding)
        if (!h.queues) {
            h.queues = static_cast<HeldQueue*>(calloc(peer->host->peerCount, sizeof(HeldQueue)));
            if (!h.queues)
                return nullptr;
            h.host = peer->host;
            return &h.queues[peer - peer->host->peers];
        }
    return nullptr;
}

ENetPacket* pop(HeldQueue* q)
{
    ENetPacket* packet = q->packets[q->head];
    q->head = (q->head + 1) % HELD_PACKETS_MAX;
    q->count--;
    return packet;
}

int sendon(ENetPeer* peer, ENetPacket* packet)
{
    if (enet_peer_send(peer, 0, packet) == 0)
        return 0;
    // ENet takes the packet over only when the send succeeds, so a refused one is still ours to
    // free.
    enet_packet_destroy(packet);
    return -1;
}

// Every held packet to ENet, in order.
int release(ENetPeer* peer, HeldQueue* q)
{
    int status = 0;
    while (q->count > 0)
        status |= sendon(peer, pop(q));
    return status;
}

// Bytes ENet has for the peer that are not yet acknowledged.
size_t enetbacklog(const ENetPeer* peer)
{
    size_t bytes = peer->reliableDataInTransit;
    for (ENetListIterator i = enet_list_begin(&peer->outgoingCommands); i != enet_list_end(&peer->outgoingCommands);
         i = enet_list_next(i))
        bytes += reinterpret_cast<const ENetOutgoingCommand*>(i)->fragmentLength;
    return bytes;
}

void feed(ENetPeer* peer, HeldQueue* q)
{
    // The window ENet itself applies, scaled by the throttle: half throttle halves it. The floor
    // of one MTU below keeps packets moving when the throttle nears zero.
    size_t window = size_t(peer->windowSize) * peer->packetThrottle / ENET_PEER_PACKET_THROTTLE_SCALE;
    window = window < peer->mtu ? peer->mtu : window;
    for (size_t backlog = enetbacklog(peer); q->count > 0 && backlog < window;) {
        ENetPacket* packet = pop(q);
        backlog += packet->dataLength;
        // A refused packet is freed; the peer is going, and its queue with it.
        sendon(peer, packet);
    }
}

} // namespace

int heldcount(const ENetPeer* peer)
{
    const HeldQueue* q = queueof(peer);
    return q ? q->count : 0;
}

int heldpush(ENetPeer* peer, ENetPacket* packet)
{
    HeldQueue* q = queuefor(peer);
    if (!q || q->count == HELD_PACKETS_MAX) {
        // The held packets must go first, or this newer one would overtake them.
        int status = q ? release(peer, q) : 0;
        return status | sendon(peer, packet);
    }
    // The free place after the newest, wrapping: head 2046 with 3 held gives index 1.
    q->packets[(q->head + q->count) % HELD_PACKETS_MAX] = packet;
    q->count++;
    return 0;
}

void heldfeed(ENetHost* host)
{
    HeldQueue* queues = queuesof(host);
    for (size_t i = 0; queues && i < host->peerCount; i++)
        if (queues[i].count > 0)
            feed(&host->peers[i], &queues[i]);
}

void heldclear(ENetPeer* peer)
{
    HeldQueue* q = queueof(peer);
    while (q && q->count > 0)
        enet_packet_destroy(pop(q));
}

void helddestroy(ENetHost* host)
{
    for (HostQueues& h : holding)
        if (h.host == host && h.queues) {
            // The packets go before the array that holds their only pointers; clearing the entry
            // then frees its place for another host.
            for (size_t i = 0; i < host->peerCount; i++)
                heldclear(&host->peers[i]);
            free(h.queues);
            h = {};
        }
}
