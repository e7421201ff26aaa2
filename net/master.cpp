// The master server link of an advertising game server.
#include "net/master.h"

#include "net/gameport.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "net/wire.h"
#include "platform/config.h"

#include <enet/enet.h>

// Keeps one ENet link to the master server, whose host name and ports config.ini can override.
// masterconnect fills the NetHost that the later calls share: mastersendinfo queues the server's
// description, mastercount its changed player count, and masterservice lets ENet send and receive
// without waiting. A null link->peer stops both senders, and masterservice sets it on a
// disconnect. The encoder and decoders touch no link, so either end can use them.
void masterhostname(char* name, int size)
{
    if (!readconfigvalue(MASTER_HOST_KEY, name, size))
        snprintf(name, size_t(size), "%s", MASTER_DEFAULT_HOST);
}

namespace {

uint16_t configport(const char* key, uint16_t fallback)
{
    char value[64];
    uint16_t port = fallback;
    // parsegameport's answer is not looked at: port starts as the fallback, which stands for a
    // missing key and whenever the parse leaves port unwritten.
    if (readconfigvalue(key, value, sizeof value))
        parsegameport(value, &port);
    return port;
}

} // namespace

uint16_t masterport()
{
    return configport(MASTER_PORT_KEY, MASTER_PORT);
}

uint16_t masterhttpport()
{
    return configport(MASTER_HTTP_KEY, MASTER_HTTP_PORT);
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
    link->peer = enet_host_connect(link->host, &master, 1, MASTER_CONNECT_DATA);
    if (!link->peer)
        return 1;
    ENetEvent event;
    if (enet_host_service(link->host, &event, NET_WAIT_MS) > 0 && event.type == ENET_EVENT_TYPE_CONNECT)
        return 0;
    return 1;
}

size_t encodemasterinfo(const MasterInfo& info, uint8_t* out)
{
    out[0] = uint8_t(info.maxplayers);
    size_t n = 1 + wirewritetext(out + 1, info.name, SERVER_NAME_MAX_CHARS);
    out[n] = uint8_t(info.port);
    out[n + 1] = uint8_t(info.port >> 8);
    return n + 2;
}

int decodemasterinfo(const uint8_t* bytes, size_t length, MasterInfo* info)
{
    // Two bytes are the least: the limit and the NUL of an empty name, which passes.
    if (length < 2 || length > MASTER_INFO_MAX_BYTES || bytes[0] < 1 || bytes[0] > 32)
        return 0;
    size_t n = 0;
    while (1 + n < length && bytes[1 + n] && n < SERVER_NAME_MAX_CHARS) {
        uint8_t c = bytes[1 + n];
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && !(c >= '0' && c <= '9') && c != ' ')
            return 0;
        n++;
    }
    size_t after = 2 + n; // the bytes up to and with the NUL
    if (after > length || bytes[1 + n] != 0)
        return 0;
    // For a limit, the name "Ab" and its NUL, n is 2 and after is 4: length 4 means GAME_PORT, 6
    // carries a port, 5 is refused.
    uint16_t port = GAME_PORT;
    if (length == after + 2)
        port = uint16_t(bytes[after] | bytes[after + 1] << 8);
    else if (length != after)
        return 0;
    if (port == 0)
        return 0;
    // Written only once every check has passed, so a refused message leaves *info as it was.
    info->maxplayers = bytes[0];
    info->port = port;
    memcpy(info->name, bytes + 1, n);
    info->name[n] = 0;
    return 1;
}

int decodemastercount(const uint8_t* bytes, size_t length, int maxplayers, int* players)
{
    if (length != 1 || bytes[0] > maxplayers)
        return 0;
    *players = bytes[0];
    return 1;
}

int mastersendinfo(NetHost* link, int maxplayers, const char* name, uint16_t gameport)
{
    if (!link->peer)
        return -1;
    MasterInfo info{maxplayers, gameport, ""};
    snprintf(info.name, sizeof info.name, "%s", name);
    uint8_t bytes[MASTER_INFO_MAX_BYTES];
    return sendreliable(link->peer, bytes, encodemasterinfo(info, bytes));
}

int mastercount(NetHost* link, const int* playercount, int* pending, int64_t* nextupdate, int64_t now)
{
    // After an update at second 100 the next can go at 111, as 110 is not later than *nextupdate.
    // Both fields change before the link is checked, so a count that falls due without a peer is
    // dropped, not kept.
    if (!*pending || now <= *nextupdate)
        return 0;
    *nextupdate = now + MASTER_UPDATE_SECONDS;
    *pending = 0;
    if (!link->host || !link->peer)
        return 0;
    // The lowest byte of a little-endian int is its first byte.
    static_assert(std::endian::native == std::endian::little);
    // ENet keeps the pointer, so *playercount must outlive the packet.
    ENetPacket* packet = enet_packet_create(playercount, 1, ENET_PACKET_FLAG_RELIABLE | ENET_PACKET_FLAG_NO_ALLOCATE);
    if (!packet)
        return 0;
    // ENet takes the packet over only when the send succeeds; after a failure it is still ours to
    // destroy.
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
    if (event.type == ENET_EVENT_TYPE_RECEIVE)
        enet_packet_destroy(event.packet);
    if (event.type != ENET_EVENT_TYPE_DISCONNECT)
        return 0;
    link->peer = nullptr;
    return 1;
}

void masterdisconnect(NetHost* link)
{
    netclose(link);
}
