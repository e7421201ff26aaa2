#include "loopback.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

uint32_t loopbackaddress()
{
    ENetAddress a;
    enet_address_set_host_ip(&a, "127.0.0.1");
    return a.host;
}

void makeserverhost(NetHost* server, int peers)
{
    gamehostcreate(server, peers, 0);
}

bool pumppair(NetHost* a, NetHost* b, const EventSink& onevent, const std::function<bool()>& done, int ms)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // done() is asked before the first pass and once more after the loop, so a condition met
    // during the last pass still counts.
    while (!done() && std::chrono::steady_clock::now() < end) {
        for (NetHost* h : {a, b}) {
            ENetEvent event;
            // As netservice does: held messages go on as the windows drain.
            if (h->host)
                netfeedheld(h);
            while (h->host && enet_host_service(h->host, &event, 0) > 0)
                onevent(h, event);
        }
        usleep(200);
    }
    return done();
}

// When the link does not come up in time the client host stays open, so the caller destroys it in
// either case.
bool connectpair(NetHost* server, NetHost* client, uint32_t connectdata, ENetPeer** serverpeer)
{
    if (nethostcreate(client, nullptr, 1) != 0)
        return false;
    ENetAddress a;
    a.host = loopbackaddress();
    a.port = nethostport(server);
    client->peer = enet_host_connect(client->host, &a, 1, connectdata);
    bool clientup = false;
    *serverpeer = nullptr;
    auto onevent = [&](NetHost* h, ENetEvent& e) {
        if (e.type == ENET_EVENT_TYPE_CONNECT && h == client)
            clientup = true;
        else if (e.type == ENET_EVENT_TYPE_CONNECT)
            *serverpeer = e.peer;
        if (e.type == ENET_EVENT_TYPE_RECEIVE)
            enet_packet_destroy(e.packet);
    };
    return pumppair(server, client, onevent, [&] { return clientup && *serverpeer; }, 3000);
}

pid_t runserverchild(NetHost* server, const std::function<int(NetHost*)>& body, uint16_t* port)
{
    *port = nethostport(server);
    // Output still buffered at the fork would be copied into the child and could be printed twice.
    fflush(nullptr);
    pid_t child = fork();
    if (child == 0)
        _exit(body(server));
    // The child owns the socket now; closing the parent's copy leaves it open there.
    nethostdestroy(server);
    return child;
}

int waitchild(pid_t child)
{
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}
