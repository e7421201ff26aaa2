// masterstub [port]: a stand-in for the master server. Accepts game servers
// on UDP port 32886 (or the given port; 0 picks a free one), reads each one's
// player limit and name, then its player counts, and prints a line whenever
// what it knows about a server changes. Nothing received is trusted: a first
// message that is not a well-formed server info and counts of the wrong
// length are reported and ignored. Stops on SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "net/master.h"
#include <enet/enet.h>

namespace {

constexpr int MAX_SERVERS = 64;

struct ServerEntry {
    bool used;
    bool hasinfo;
    int maxplayers;
    int players;
    char name[SERVER_NAME_MAX_CHARS + 1];
    char address[32];
};

ServerEntry servers[MAX_SERVERS];
volatile sig_atomic_t stopping = 0;

void onsignal(int)
{
    stopping = 1;
}

void describe(const ENetAddress& a, char* out, size_t size)
{
    char ip[20] = "?";
    enet_address_get_host_ip(&a, ip, sizeof ip);
    snprintf(out, size, "%s:%u", ip, unsigned(a.port));
}

// Names are printed with anything but printable ASCII replaced.
void printserver(const ServerEntry& s, const char* what)
{
    char shown[SERVER_NAME_MAX_CHARS + 1];
    size_t n = 0;
    for (; n < SERVER_NAME_MAX_CHARS && s.name[n]; n++)
        shown[n] = (s.name[n] < 32 || s.name[n] > 126) ? '?' : s.name[n];
    shown[n] = 0;
    printf("%s \"%s\" %d/%d%s\n", s.address, shown, s.players, s.maxplayers, what);
    fflush(stdout);
}

void onconnect(ENetEvent& e)
{
    char address[32];
    describe(e.peer->address, address, sizeof address);
    int slot = 0;
    while (slot < MAX_SERVERS && servers[slot].used)
        slot++;
    if (e.data != MASTER_CONNECT_DATA || slot == MAX_SERVERS) {
        printf("%s refused: connect data %u\n", address, unsigned(e.data));
        fflush(stdout);
        enet_peer_reset(e.peer);
        return;
    }
    servers[slot] = {true, false, 0, 0, "", ""};
    memcpy(servers[slot].address, address, sizeof address);
    e.peer->data = &servers[slot];
}

void onreceive(ENetEvent& e)
{
    auto* s = static_cast<ServerEntry*>(e.peer->data);
    const uint8_t* bytes = e.packet->data;
    size_t length = e.packet->dataLength;
    if (!s) {
        enet_packet_destroy(e.packet);
        return;
    }
    if (!s->hasinfo) {
        int maxplayers;
        char name[SERVER_NAME_MAX_CHARS + 1];
        if (decodemasterinfo(bytes, length, &maxplayers, name)) {
            s->hasinfo = true;
            s->maxplayers = maxplayers;
            memcpy(s->name, name, sizeof name);
            char what[40];
            snprintf(what, sizeof what, " (info of %zu bytes)", length);
            printserver(*s, what);
        } else {
            printf("%s ignored: server info of %zu bytes without its end\n", s->address, length);
            fflush(stdout);
        }
    } else if (length == 1) {
        if (s->players != bytes[0]) {
            s->players = bytes[0];
            printserver(*s, "");
        }
    } else {
        printf("%s ignored: count message of %zu bytes\n", s->address, length);
        fflush(stdout);
    }
    enet_packet_destroy(e.packet);
}

void ondisconnect(ENetEvent& e)
{
    auto* s = static_cast<ServerEntry*>(e.peer->data);
    if (!s)
        return;
    printserver(*s, " gone");
    s->used = false;
    e.peer->data = nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    long port = argc > 1 ? strtol(argv[1], nullptr, 10) : MASTER_PORT;
    if (port < 0 || port > 65535) {
        fprintf(stderr, "usage: masterstub [port]\n");
        return 2;
    }
    if (netstartup() != 0)
        return 1;
    ENetAddress address;
    address.host = ENET_HOST_ANY;
    address.port = uint16_t(port);
    NetHost master;
    if (nethostcreate(&master, &address, MAX_SERVERS) != 0) {
        fprintf(stderr, "masterstub: cannot listen on UDP port %ld\n", port);
        return 1;
    }
    signal(SIGINT, onsignal);
    signal(SIGTERM, onsignal);
    printf("listening on port %u\n", unsigned(nethostport(&master)));
    fflush(stdout);
    while (!stopping) {
        ENetEvent e;
        if (enet_host_service(master.host, &e, 100) <= 0)
            continue;
        if (e.type == ENET_EVENT_TYPE_CONNECT)
            onconnect(e);
        else if (e.type == ENET_EVENT_TYPE_RECEIVE)
            onreceive(e);
        else if (e.type == ENET_EVENT_TYPE_DISCONNECT)
            ondisconnect(e);
    }
    nethostdestroy(&master);
    netshutdown();
    return 0;
}
