#pragma once
// Raw ENet links to a test's master from one local address: fake servers
// that send whatever a test gives them.
#include <chrono>
#include <string>
#include <vector>

#include "net/transport.h"

// Raw ENet links to the master from one local address; each link's events
// are counted so that a test can wait for its connects.
struct RawLinks {
    NetHost net{};
    std::vector<NetPeer*> peers;
    int connected = 0;

    ~RawLinks() { nethostdestroy(&net); }

    // Opens count links with the connect data, waiting up to ms for their
    // connects; answers how many connected.
    int open(const char* source, uint16_t port, int count, uint32_t data, int ms = 5000)
    {
        if (nethostbind(&net, source, 0, count) != 0)
            return 0;
        for (int i = 0; i < count; i++)
            peers.push_back(netconnect(&net, 0x0100007f, port, data));
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (connected < count && std::chrono::steady_clock::now() < end)
            pump(5);
        return connected;
    }

    void pump(int ms)
    {
        NetEvent e;
        if (netservice(&net, &e, ms) <= 0)
            return;
        connected += e.type == NET_EVENT_CONNECT;
        if (e.type == NET_EVENT_RECEIVE)
            neteventdone(&e);
    }

    void sendall(const std::string& bytes)
    {
        for (NetPeer* p : peers)
            sendreliable(p, bytes.data(), bytes.size());
        netflush(&net);
    }
};

