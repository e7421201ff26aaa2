// Master hosts sharing one UDP port.
#include "net/masterhost.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <enet/enet.h>

namespace {

// An unbound host's socket, bound with SO_REUSEPORT so that the others can
// bind the same port.
int bindshared(ENetHost* host, uint16_t port)
{
    int on = 1;
    // Must come before the bind: the kernel shares a port only among sockets that had the option
    // set when they were bound.
    if (setsockopt(host->socket, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0)
        return -1;
    ENetAddress address{ENET_HOST_ANY, port};
    if (enet_socket_bind(host->socket, &address) != 0)
        return -1;
    // Reads back the port really bound, which the caller needs when it asked for port 0.
    return enet_socket_get_address(host->socket, &host->address) == 0 ? 0 : -1;
}

} // namespace

int masterlistenopen(MasterListen* listen, uint16_t port, int peraddress)
{
    *listen = {};
    for (NetHost& net : listen->hosts) {
        if (nethostcreate(&net, nullptr, MASTER_PEERS_PER_HOST) != 0 || bindshared(net.host, port) != 0) {
            masterlistenclose(listen);
            return -1;
        }
        net.host->duplicatePeers = size_t(peraddress);
        // With port 0 the first host gets a free port and the rest then bind that same one.
        port = net.host->address.port;
    }
    listen->port = port;
    return 0;
}

void masterlistenclose(MasterListen* listen)
{
    for (NetHost& net : listen->hosts)
        nethostdestroy(&net);
    *listen = {};
}

void masterlistenwait(MasterListen* listen, int timeoutms)
{
    pollfd fds[MASTER_LISTEN_HOSTS];
    for (int i = 0; i < MASTER_LISTEN_HOSTS; i++)
        fds[i] = {listen->hosts[i].host->socket, POLLIN, 0};
    poll(fds, MASTER_LISTEN_HOSTS, timeoutms);
}

int masterlistenservice(MasterListen* listen, NetEvent* event)
{
    for (int tried = 0; tried < MASTER_LISTEN_HOSTS; tried++) {
        NetHost* net = &listen->hosts[listen->next];
        // Advanced before the service, so a busy host cannot starve the others: from next = 2 the
        // order is 2, 3, 0, 1, and an event on host 3 leaves next at 0.
        listen->next = (listen->next + 1) % MASTER_LISTEN_HOSTS;
        if (netservice(net, event, 0) > 0)
            return 1;
    }
    return 0;
}

void masterpeertimeout(NetPeer* peer, uint32_t timeoutms)
{
    // With minimum and maximum equal, the time alone decides and the retry limit has no effect.
    // ENet reads a 0 as its own default.
    enet_peer_timeout(peer, ENET_PEER_TIMEOUT_LIMIT, timeoutms, timeoutms);
}

uint32_t masterpeersilence(const NetPeer* peer)
{
    // Unsigned subtraction carries over the wrap: last 4294967290 and now 10 give 16.
    uint32_t now = enet_time_get(), last = peer->lastReceiveTime;
    // ENet's times wrap; a receive stamped after now (by a later service) is now.
    return now - last < 0x80000000u ? now - last : 0;
}
