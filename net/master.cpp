// The master server link of an advertising game server.
#include "net/master.h"

#include "net/gameport.h"

#include <bit>
#include <cstdio>

#include "net/wire.h"
#include "platform/config.h"

#include <enet/enet.h>

void masterhostname(char* name, int size)
{
    if (!readconfigvalue(MASTER_HOST_KEY, name, size))
        snprintf(name, size_t(size), "%s", MASTER_DEFAULT_HOST);
}

uint16_t masterport()
{
    char value[64];
    uint16_t port = MASTER_PORT;
    // parsegameport leaves port alone when it refuses the text, so its answer can be ignored: a
    // bad value gives MASTER_PORT.
    if (readconfigvalue(MASTER_PORT_KEY, value, sizeof value))
        parsegameport(value, &port);
    return port;
}

uint32_t masterresolve(const char* name)
{
    ENetAddress address;
    if (enet_address_set_host(&address, name) == 0 || enet_address_set_host_ip(&address, name) == 0)
        return address.host;
    return 0;
}

int masterconnect(NetHost* link, const char* hostname, uint16_t port)
{
    if (nethostcreate(link, nullptr, 1) != 0)
        return 1;
    ENetAddress master;
    master.host = masterresolve(hostname);
    master.port = port;
    // enet_host_connect only starts the handshake. A non-null peer is not yet connected; the
    // CONNECT event below is the proof.
    link->peer = enet_host_connect(link->host, &master, 1, MASTER_CONNECT_DATA);
    if (!link->peer)
        return 1;
    ENetEvent event;
    if (enet_host_service(link->host, &event, NET_WAIT_MS) > 0 && event.type == ENET_EVENT_TYPE_CONNECT)
        return 0;
    return 1;
}

size_t encodemasterinfo(int maxplayers, const char* name, uint8_t* out)
{
    out[0] = uint8_t(maxplayers);
    return 1 + wirewritetext(out + 1, name, SERVER_NAME_MAX_CHARS);
}

int decodemasterinfo(const uint8_t* bytes, size_t length, int* maxplayers, char* name)
{
    if (length < 2)
        return 0;
    *maxplayers = bytes[0];
    return wirereadtext(bytes, length, 1, name, SERVER_NAME_MAX_CHARS);
}

int mastersendinfo(NetHost* link, int maxplayers, const char* name)
{
    if (!link->peer)
        return -1;
    uint8_t bytes[MASTER_INFO_MAX_BYTES];
    return sendreliable(link->peer, bytes, encodemasterinfo(maxplayers, name, bytes));
}

int mastercount(NetHost* link, const int* playercount, int* pending, int64_t* nextupdate, int64_t now)
{
    // The time must be strictly later: with *nextupdate at 100, a change goes out from second 101,
    // which sets it to 111. *nextupdate and *pending change before the link is checked, so an
    // update that finds no peer or fails to send is used up, not retried.
    if (!*pending || now <= *nextupdate)
        return 0;
    *nextupdate = now + MASTER_UPDATE_SECONDS;
    *pending = 0;
    if (!link->host || !link->peer)
        return 0;
    // The lowest byte of a little-endian int is its first byte.
    static_assert(std::endian::native == std::endian::little);
    // With ENET_PACKET_FLAG_NO_ALLOCATE the packet keeps the pointer instead of a copy, so
    // *playercount must outlive the packet; a short-lived local would not do.
    ENetPacket* packet = enet_packet_create(playercount, 1, ENET_PACKET_FLAG_RELIABLE | ENET_PACKET_FLAG_NO_ALLOCATE);
    if (!packet)
        return 0;
    // ENet owns a packet once it is queued; after a failed send it is still ours to destroy.
    if (enet_peer_send(link->peer, 0, packet) != 0) {
        enet_packet_destroy(packet);
        return 0;
    }
    return 1;
}

int masterservice(NetHost* link)
{
    if (!link->host)
        return 0;
    ENetEvent event;
    if (enet_host_service(link->host, &event, 0) <= 0)
        return 0;
    // A received packet belongs to the caller, so it would leak if it were not destroyed here.
    if (event.type == ENET_EVENT_TYPE_RECEIVE)
        enet_packet_destroy(event.packet);
    if (event.type != ENET_EVENT_TYPE_DISCONNECT)
        return 0;
    // With the peer cleared, mastersendinfo and mastercount stop queuing packets.
    link->peer = nullptr;
    return 1;
}

void masterdisconnect(NetHost* link)
{
    netclose(link);
}
