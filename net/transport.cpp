// Host set-up, sends and connection ends over ENet.
#include "net/transport.h"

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
    // Both ends of a link must compress, or neither understands the other.
    if (enet_host_compress_with_range_coder(host) != 0) {
        enet_host_destroy(host);
        return -1;
    }
    net->host = host;
    return 0;
}

int gamehostcreate(NetHost* game, int maxplayers, uint16_t port)
{
    ENetAddress address;
    address.host = ENET_HOST_ANY;
    address.port = port;
    return nethostcreate(game, &address, maxplayers);
}

void nethostdestroy(NetHost* net)
{
    if (net->host)
        enet_host_destroy(net->host);
    *net = {};
}

uint16_t nethostport(const NetHost* net)
{
    return net->host->address.port;
}

namespace {

int sendpacket(ENetPeer* peer, const void* bytes, size_t length, uint32_t flags)
{
    // ENet's range coder reads through a null pointer on an empty packet.
    if (length == 0)
        return -1;
    ENetPacket* packet = enet_packet_create(bytes, length, flags);
    if (!packet)
        return -1;
    if (enet_peer_send(peer, 0, packet) != 0) {
        enet_packet_destroy(packet);
        return -1;
    }
    return 0;
}

} // namespace

int sendreliable(ENetPeer* peer, const void* bytes, size_t length)
{
    return sendpacket(peer, bytes, length, ENET_PACKET_FLAG_RELIABLE);
}

int sendunsequenced(ENetPeer* peer, const void* bytes, size_t length)
{
    return sendpacket(peer, bytes, length, ENET_PACKET_FLAG_UNSEQUENCED);
}

void broadcast(NetHost* net, ENetPacket* packet)
{
    // ENet's broadcast sends to connected peers only and frees an untaken packet.
    enet_host_broadcast(net->host, 0, packet);
}

void broadcastreliable(NetHost* net, const void* bytes, size_t length)
{
    if (ENetPacket* packet = enet_packet_create(bytes, length, ENET_PACKET_FLAG_RELIABLE))
        broadcast(net, packet);
}

void netflush(NetHost* net)
{
    enet_host_flush(net->host);
}

void netdisconnect(ENetPeer* peer)
{
    enet_peer_disconnect(peer, 0);
}

void netreset(ENetPeer* peer)
{
    enet_peer_reset(peer);
}

void netclose(NetHost* link)
{
    if (!link->host || !link->peer)
        return;
    netdisconnect(link->peer);
    ENetEvent event;
    for (;;) {
        if (enet_host_service(link->host, &event, NET_WAIT_MS) <= 0) {
            netreset(link->peer);
            break;
        }
        if (event.type == ENET_EVENT_TYPE_RECEIVE)
            enet_packet_destroy(event.packet);
        else if (event.type == ENET_EVENT_TYPE_DISCONNECT)
            break;
    }
    link->peer = nullptr;
}
