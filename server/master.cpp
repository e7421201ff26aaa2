/*
 * Maintains one ENet link to the master server, held in server.masterhost and server.masterpeer.
 * masterconnect must come first; the functions that use the link check these pointers and do
 * nothing useful without them. Sends are queued here and leave when ENet services the host.
 * masterclose ends the link and clears both pointers.
 */
#include "server/master.h"

#include "server/players.h"
#include "server/serverstate.h"
#include "platform/config.h"

#include <cstdio>
#include <cstring>
#include <enet/enet.h>

namespace {

constexpr unsigned MASTER_CONNECT_DATA = 16;
constexpr int MASTER_WAIT_MS = 2500;

} // namespace

int masterconnect()
{
    char name[64];
    if (!readconfigvalue("master", name, sizeof name))
        snprintf(name, sizeof name, "%s", MASTER_HOST_DEFAULT);
    // The null address makes a client-only host; it has one peer, one channel and no bandwidth
    // limits.
    server.masterhost = enet_host_create(nullptr, 1, 1, 0, 0);
    if (!server.masterhost || enet_host_compress_with_range_coder(server.masterhost) != 0)
        return 1;
    ENetAddress address{};
    // A name that does not resolve does not end the attempt: it goes on with host 0, and the wait
    // below decides the result.
    if (enet_address_set_host(&address, name) != 0)
        address.host = 0;
    address.port = MASTER_PORT;
    server.masterpeer = enet_host_connect(server.masterhost, &address, 1, MASTER_CONNECT_DATA);
    ENetEvent event;
    // Blocks for up to 2.5 seconds, since ENet reports the connection only through a service call.
    if (server.masterpeer && enet_host_service(server.masterhost, &event, MASTER_WAIT_MS) > 0 &&
        event.type == ENET_EVENT_TYPE_CONNECT)
        return 0;
    return 1;
}

int mastersendinfo(int maxplayers, const char* name)
{
    // Layout is the maximum, the name and its NUL: "abc" gives 5 bytes. A name cut to 31
    // characters uses 33.
    unsigned char m[34];
    size_t n = strnlen(name, 31);
    m[0] = (unsigned char)maxplayers;
    memcpy(m + 1, name, n);
    m[1 + n] = 0;
    ENetPacket* packet = enet_packet_create(m, n + 2, ENET_PACKET_FLAG_RELIABLE);
    // ENet takes over the packet only when the send succeeds; after a failure it must be destroyed
    // here.
    if (!packet || !server.masterpeer || enet_peer_send(server.masterpeer, 0, packet) != 0) {
        if (packet)
            enet_packet_destroy(packet);
        return -1;
    }
    return 0;
}

void masterservice()
{
    if (!server.masterhost)
        return;
    ENetEvent event;
    // Zero timeout keeps the tick from waiting, and one call handles at most one event.
    if (enet_host_service(server.masterhost, &event, 0) <= 0)
        return;
    if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
        printf("\nDisconnected from Master Server\n");
        consolereprint();
    } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
        // The contents are ignored, but a received packet belongs to the receiver and would leak
        // otherwise.
        enet_packet_destroy(event.packet);
    }
}

void mastercount()
{
    if (!server.masterpeer)
        return;
    // The packet points at the live counter (its low byte on this little-endian
    // machine), so the count sent is the one at the moment the datagram is built.
    ENetPacket* packet = enet_packet_create(&server.playercount, 1,
                                            ENET_PACKET_FLAG_RELIABLE | ENET_PACKET_FLAG_NO_ALLOCATE);
    if (packet && enet_peer_send(server.masterpeer, 0, packet) != 0)
        enet_packet_destroy(packet);
}

void masterclose()
{
    if (!server.masterhost)
        return;
    if (server.masterpeer) {
        // This only requests the disconnect. The loop services the host until the other side
        // confirms, discarding packets that still arrive. The 2.5 seconds start again after each
        // event.
        enet_peer_disconnect(server.masterpeer, 0);
        ENetEvent event;
        int done = 0;
        while (!done && enet_host_service(server.masterhost, &event, MASTER_WAIT_MS) > 0) {
            if (event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
            else if (event.type == ENET_EVENT_TYPE_DISCONNECT)
                done = 1;
        }
        // No confirmation came, so the peer is dropped locally without further notice.
        if (!done)
            enet_peer_reset(server.masterpeer);
    }
    enet_host_destroy(server.masterhost);
    // Null pointers turn later calls, including a second masterclose, into no-ops.
    server.masterhost = nullptr;
    server.masterpeer = nullptr;
}
