// Host set-up, sends, events and connection ends over ENet.
#include "net/transport.h"

#include "net/connectrequest.h"
#include "net/datagramcoder.h"
#include "net/heldsends.h"
#include "net/serverquery.h"

#include <enet/enet.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <poll.h>

namespace {

constexpr int NET_SOCKET_BUFFER_BYTES = 4 << 20;

// What the intercept hook does for a host: answer its queries, hold back
// connects over a limit. ENet's hook is given only the host, so the rest is
// found here.
struct HostHook {
    ENetHost* host;
    NetQueryHandler handler;
    NetConnectLimit limits[NET_CONNECT_LIMITS_MAX];
    int limitcount;
};
constexpr int HOST_HOOKS_MAX = 8;
HostHook hosthooks[HOST_HOOKS_MAX];

HostHook* hookof(const ENetHost* host)
{
    for (HostHook& h : hosthooks)
        if (h.host == host)
            return &h;
    return nullptr;
}

int ENET_CALLBACK intercept(ENetHost* host, ENetEvent*);

// The host's hook, made on first use (nullptr when the table is full). Query
// datagrams never reach ENet on a host that has the intercept, even without
// a hook: they are dropped.
HostHook* hookfor(ENetHost* host)
{
    host->intercept = intercept;
    HostHook* hook = hookof(host);
    if (!hook && (hook = hookof(nullptr)))
        *hook = {host, nullptr, {}, 0};
    return hook;
}

void answerquery(ENetHost* host, const ENetAddress& from, const uint8_t* bytes, size_t length)
{
    HostHook* hook = hookof(host);
    if (!hook || !hook->handler)
        return;
    uint8_t answer[QUERY_ANSWER_MAX_BYTES];
    size_t n = hook->handler(from.host, bytes, length, answer);
    if (n == 0 || n > sizeof answer)
        return;
    ENetBuffer buffer;
    buffer.data = answer;
    buffer.dataLength = n;
    enet_socket_send(host->socket, &from, &buffer, 1);
}

// Peers of the host that are not free and connected with data. A peer keeps
// the data of its connect from the request on, so requests still being
// answered count as ENet counts them against its peer slots.
int peerswith(const ENetHost* host, uint32_t data)
{
    int n = 0;
    for (size_t i = 0; i < host->peerCount; i++)
        n += host->peers[i].state != ENET_PEER_STATE_DISCONNECTED && host->peers[i].eventData == data;
    return n;
}

// 1 when the datagram is a connect request whose data has reached its limit.
int overlimit(ENetHost* host, const uint8_t* bytes, size_t length)
{
    const HostHook* hook = hookof(host);
    uint32_t data;
    if (!hook || hook->limitcount == 0 || !netconnectrequest(host, bytes, length, &data))
        return 0;
    for (int i = 0; i < hook->limitcount; i++)
        if (hook->limits[i].data == data)
            return peerswith(host, data) >= hook->limits[i].max;
    return 0;
}

int ENET_CALLBACK intercept(ENetHost* host, ENetEvent*)
{
    if (isquerydatagram(host->receivedData, host->receivedDataLength)) {
        answerquery(host, host->receivedAddress, host->receivedData, host->receivedDataLength);
        return 1;
    }
    // Dropped unanswered, as ENet drops a connect when every peer is taken.
    return overlimit(host, host->receivedData, host->receivedDataLength);
}

} // namespace

int netstartup()
{
    return enet_initialize() == 0 ? 0 : -1;
}

void netshutdown()
{
    enet_deinitialize();
}

int nethostcreate(NetHost* net, const ENetAddress* address, int peers)
{
    *net = {};
    ENetHost* host = enet_host_create(address, size_t(peers), 1, 0, 0);
    if (!host)
        return -1;
    // Both ends of a link must decode the range coder, or neither understands
    // the other.
    if (nethostcompress(host) != 0) {
        enet_host_destroy(host);
        return -1;
    }
    // A window of datagrams may arrive at once.
    enet_socket_set_option(host->socket, ENET_SOCKOPT_RCVBUF, NET_SOCKET_BUFFER_BYTES);
    enet_socket_set_option(host->socket, ENET_SOCKOPT_SNDBUF, NET_SOCKET_BUFFER_BYTES);
    net->host = host;
    return 0;
}

int nethostbind(NetHost* net, const char* ip, uint16_t port, int peers)
{
    *net = {};
    ENetAddress address;
    address.host = ENET_HOST_ANY;
    address.port = port;
    if (ip && enet_address_set_host_ip(&address, ip) != 0)
        return -1;
    return nethostcreate(net, &address, peers);
}

int gamehostcreate(NetHost* game, int peers, uint16_t port)
{
    return nethostbind(game, nullptr, port, peers);
}

void nethostdestroy(NetHost* net)
{
    if (HostHook* hook = net->host ? hookof(net->host) : nullptr)
        *hook = {};
    if (net->host) {
        helddestroy(net->host);
        enet_host_destroy(net->host);
    }
    *net = {};
}

uint16_t nethostport(const NetHost* net)
{
    return net->host->address.port;
}

namespace {

// A reliable packet waits behind those held for the peer, so that it arrives
// after them.
int sendpacket(ENetPeer* peer, const void* bytes, size_t length, uint32_t flags, bool hold)
{
    // ENet's range coder reads through a null pointer on an empty packet.
    if (length == 0)
        return -1;
    ENetPacket* packet = enet_packet_create(bytes, length, flags);
    if (!packet)
        return -1;
    if (hold || ((flags & ENET_PACKET_FLAG_RELIABLE) && heldcount(peer) > 0))
        return heldpush(peer, packet);
    if (enet_peer_send(peer, 0, packet) != 0) {
        enet_packet_destroy(packet);
        return -1;
    }
    return 0;
}

// A packet meant for several peers: each queued send holds a reference, and
// a peer that holds packets gets a copy of its own to hold.
void sendshared(ENetPeer* peer, ENetPacket* packet)
{
    if ((packet->flags & ENET_PACKET_FLAG_RELIABLE) && heldcount(peer) > 0)
        sendpacket(peer, packet->data, packet->dataLength, ENET_PACKET_FLAG_RELIABLE, true);
    else
        enet_peer_send(peer, 0, packet);
}

void freeuntaken(ENetPacket* packet)
{
    if (packet->referenceCount == 0)
        enet_packet_destroy(packet);
}

} // namespace

int sendreliable(NetPeer* peer, const void* bytes, size_t length)
{
    return sendpacket(peer, bytes, length, ENET_PACKET_FLAG_RELIABLE, false);
}

int sendreliableheld(NetPeer* peer, const void* bytes, size_t length)
{
    return sendpacket(peer, bytes, length, ENET_PACKET_FLAG_RELIABLE, true);
}

int sendunsequenced(NetPeer* peer, const void* bytes, size_t length)
{
    return sendpacket(peer, bytes, length, ENET_PACKET_FLAG_UNSEQUENCED, false);
}

void sendmany(NetPeer* const* peers, int count, const void* bytes, size_t length, int reliable)
{
    if (length == 0 || count == 0)
        return;
    ENetPacket* packet =
        enet_packet_create(bytes, length, reliable ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNSEQUENCED);
    if (!packet)
        return;
    for (int i = 0; i < count; i++)
        sendshared(peers[i], packet);
    freeuntaken(packet);
}

void broadcastreliable(NetHost* net, const void* bytes, size_t length)
{
    if (length == 0)
        return;
    ENetPacket* packet = enet_packet_create(bytes, length, ENET_PACKET_FLAG_RELIABLE);
    if (!packet)
        return;
    // As ENet's own broadcast: fully connected peers only.
    for (size_t i = 0; i < net->host->peerCount; i++)
        if (net->host->peers[i].state == ENET_PEER_STATE_CONNECTED)
            sendshared(&net->host->peers[i], packet);
    freeuntaken(packet);
}

int netservice(NetHost* net, NetEvent* event, int timeoutms)
{
    *event = {};
    heldfeed(net->host);
    ENetEvent e;
    int r = enet_host_service(net->host, &e, enet_uint32(timeoutms));
    if (r <= 0)
        return r;
    event->peer = e.peer;
    event->data = e.data;
    switch (e.type) {
    case ENET_EVENT_TYPE_CONNECT:
        heldclear(e.peer);
        event->type = NET_EVENT_CONNECT;
        break;
    case ENET_EVENT_TYPE_DISCONNECT:
        heldclear(e.peer);
        event->type = NET_EVENT_DISCONNECT;
        break;
    case ENET_EVENT_TYPE_RECEIVE:
        event->type = NET_EVENT_RECEIVE;
        event->packet = e.packet;
        event->bytes = e.packet->data;
        event->length = e.packet->dataLength;
        break;
    default:
        event->type = NET_EVENT_NONE;
        break;
    }
    return 1;
}

void neteventdone(NetEvent* event)
{
    // The cleared packet makes a second call harmless. type and peer stay, and netclose reads type
    // after this call.
    if (event->packet)
        enet_packet_destroy(event->packet);
    event->packet = nullptr;
    event->bytes = nullptr;
    event->length = 0;
}

NetPeer* netconnect(NetHost* net, uint32_t address, uint16_t port, uint32_t data)
{
    ENetAddress to;
    to.host = address;
    to.port = port;
    // The returned peer is still connecting. It is not stored in net->peer here, and netclose does
    // nothing while that is null.
    return enet_host_connect(net->host, &to, 1, data);
}

uint32_t netpeeraddress(const NetPeer* peer)
{
    return peer->address.host;
}

int netpeerslots(const NetPeer* peer)
{
    return int(peer->host->peerCount);
}

void netpeersetdata(NetPeer* peer, void* data)
{
    peer->data = data;
}

void* netpeerdata(const NetPeer* peer)
{
    return peer->data;
}

uint32_t nethostreceived(const NetHost* net)
{
    return net->host->totalReceivedData;
}

namespace {

bool connected(const ENetPeer& p)
{
    return p.state == ENET_PEER_STATE_CONNECTED || p.state == ENET_PEER_STATE_DISCONNECT_LATER;
}

bool sending(const ENetPeer& p)
{
    return p.reliableDataInTransit > 0 || !enet_list_empty(&p.outgoingCommands) || heldcount(&p) > 0;
}

// ENet scales a peer's window by its throttle, which loses a step for every
// acknowledgement later than the link's best round trip plus twice its
// variation and gains one only for those no later than the best. A transfer
// of a few hundred datagrams a round trip on a loaded link has enough late
// ones to take it to nothing, and the window to one datagram per round trip,
// where it stays: joins of 5 to 10 s. Held at half at the least, the throttle
// still halves the window when the link is congested, but never closes it.
constexpr uint32_t NET_PEER_THROTTLE_FLOOR = ENET_PEER_PACKET_THROTTLE_SCALE / 2;

void keepthrottle(ENetPeer& p)
{
    if (p.packetThrottle < NET_PEER_THROTTLE_FLOOR)
        p.packetThrottle = NET_PEER_THROTTLE_FLOOR;
}

} // namespace

void netsharewindows(NetHost* net)
{
    uint32_t senders = 0;
    for (size_t i = 0; i < net->host->peerCount; i++)
        senders += connected(net->host->peers[i]) && sending(net->host->peers[i]);
    uint32_t window = senders ? NET_HOST_WINDOW_BYTES / senders : NET_PEER_WINDOW_MAX;
    window = window < NET_PEER_WINDOW_MIN ? NET_PEER_WINDOW_MIN : window > NET_PEER_WINDOW_MAX ? NET_PEER_WINDOW_MAX : window;
    for (size_t i = 0; i < net->host->peerCount; i++)
        if (connected(net->host->peers[i])) {
            net->host->peers[i].windowSize = window;
            keepthrottle(net->host->peers[i]);
        }
}

void nethostsetqueryhandler(NetHost* net, NetQueryHandler handler)
{
    if (HostHook* hook = hookfor(net->host))
        hook->handler = handler;
}

int nethostlimitconnects(NetHost* net, const NetConnectLimit* limits, int count)
{
    HostHook* hook = hookfor(net->host);
    if (!hook || count < 0 || count > NET_CONNECT_LIMITS_MAX)
        return -1;
    for (int i = 0; i < count; i++)
        hook->limits[i] = limits[i];
    hook->limitcount = count;
    return 0;
}

int nethostwaiting(const NetHost* net)
{
    pollfd p = {net->host->socket, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

int nethostanswerwaiting(NetHost* net, int max)
{
    int taken = 0;
    // One byte more than a request, so that a longer datagram shows as such.
    uint8_t bytes[QUERY_REQUEST_BYTES + 1];
    for (; taken < max; taken++) {
        sockaddr_in from{};
        socklen_t fromlength = sizeof from;
        ssize_t n = recvfrom(net->host->socket, bytes, sizeof QUERY_MAGIC, MSG_PEEK | MSG_DONTWAIT,
                             reinterpret_cast<sockaddr*>(&from), &fromlength);
        if (n < 0 || !isquerydatagram(bytes, size_t(n)))
            break;
        n = recvfrom(net->host->socket, bytes, sizeof bytes, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from),
                     &fromlength);
        if (n < 0)
            break;
        ENetAddress address;
        address.host = from.sin_addr.s_addr;
        address.port = ntohs(from.sin_port);
        answerquery(net->host, address, bytes, size_t(n));
    }
    return taken;
}

void netfeedheld(NetHost* net)
{
    heldfeed(net->host);
}

void netpump(NetHost* net)
{
    bool any = false;
    for (size_t i = 0; i < net->host->peerCount && !any; i++)
        any = connected(net->host->peers[i]) && sending(net->host->peers[i]);
    if (!any)
        return;
    for (size_t i = 0; i < net->host->peerCount; i++)
        if (connected(net->host->peers[i]))
            keepthrottle(net->host->peers[i]);
    heldfeed(net->host);
    // Without an event ENet delivers none: what arrives waits in its queues.
    enet_host_service(net->host, nullptr, 0);
}

void netflush(NetHost* net)
{
    // Sends what is queued now instead of at the next netservice, and delivers no events.
    enet_host_flush(net->host);
}

void netdisconnect(NetPeer* peer, uint32_t data)
{
    // ENet drops what is queued for a peer it disconnects; so does the hold.
    heldclear(peer);
    enet_peer_disconnect(peer, data);
}

void netreset(NetPeer* peer)
{
    heldclear(peer);
    enet_peer_reset(peer);
}

void netclose(NetHost* link)
{
    if (!link->host || !link->peer)
        return;
    netdisconnect(link->peer);
    NetEvent event;
    for (;;) {
        // Each event restarts the 2500 ms wait, so the total can exceed it; a timeout and a socket
        // failure both end in the reset.
        if (netservice(link, &event, NET_WAIT_MS) <= 0) {
            netreset(link->peer);
            break;
        }
        neteventdone(&event);
        if (event.type == NET_EVENT_DISCONNECT)
            break;
    }
    // Either way out, the peer is finished, and a second netclose returns at the top.
    link->peer = nullptr;
}
