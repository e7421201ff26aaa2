/*
 * Relays datagrams between a client and a server on loopback, holding each for a fixed delay. One
 * thread does all the forwarding: it moves arrivals from two sockets into a queue per direction,
 * then sends those whose time has come. The sockets, addresses and delay are set before that
 * thread starts, and afterwards only the atomic stop flag is shared with it, so no lock is needed.
 * Stopping joins the thread before the sockets are closed.
 */
#include "delayproxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Held {
    Clock::time_point due;
    std::vector<uint8_t> bytes;
};

// Returns a bound UDP socket, or -1 with nothing left open. Port 0 lets the system pick a free
// one, which boundport then reads back.
int loopbacksocket(uint16_t port)
{
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0)
        return -1;
    // A whole transfer window may arrive at once; nothing may be dropped here.
    int buffer = 8 << 20;
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    setsockopt(s, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(s);
        return -1;
    }
    return s;
}

uint16_t boundport(int s)
{
    sockaddr_in a{};
    socklen_t n = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    return ntohs(a.sin_port);
}

} // namespace

struct DelayProxy {
    int front = -1; // the clients' side
    int back = -1;  // the server's side
    sockaddr_in server{}, client{};
    // Until a client has sent something there is no address to answer to, and datagrams from the
    // server wait in toclient.
    bool hasclient = false;
    Clock::duration oneway{};
    std::deque<Held> toserver, toclient;
    std::atomic<bool> stop{false};
    std::thread thread;

    // Empties the socket without blocking, until recvfrom reports an error, usually that nothing
    // is left. The latest sender becomes the client, so the proxy serves one client at a time.
    void take(int from, std::deque<Held>& queue, bool fromclient)
    {
        // Larger than any UDP datagram, so none is cut short.
        uint8_t buffer[65536];
        for (;;) {
            sockaddr_in source{};
            socklen_t n = sizeof source;
            ssize_t got = recvfrom(from, buffer, sizeof buffer, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&source), &n);
            if (got < 0)
                return;
            if (fromclient) {
                client = source;
                hasclient = true;
            }
            queue.push_back({Clock::now() + oneway, std::vector<uint8_t>(buffer, buffer + got)});
        }
    }

    void release(int via, std::deque<Held>& queue, const sockaddr_in& to)
    {
        Clock::time_point now = Clock::now();
        // Every datagram gets the same delay, so the front is the earliest due and the loop can
        // stop at the first that is not.
        while (!queue.empty() && queue.front().due <= now) {
            const std::vector<uint8_t>& b = queue.front().bytes;
            sendto(via, b.data(), b.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
            queue.pop_front();
        }
    }

    void run()
    {
        while (!stop) {
            pollfd fds[2] = {{front, POLLIN, 0}, {back, POLLIN, 0}};
            // The wait ends after 1 ms even without traffic, so that held datagrams go out on time
            // and a stop is noticed.
            poll(fds, 2, 1);
            take(front, toserver, true);
            take(back, toclient, false);
            release(back, toserver, server);
            if (hasclient)
                release(front, toclient, client);
        }
    }
};

DelayProxy* delayproxystart(uint16_t serverport, int roundtripms, uint16_t* port)
{
    DelayProxy* p = new DelayProxy;
    p->front = loopbacksocket(0);
    p->back = loopbacksocket(0);
    if (p->front < 0 || p->back < 0) {
        delayproxystop(p);
        return nullptr;
    }
    p->server.sin_family = AF_INET;
    p->server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    p->server.sin_port = htons(serverport);
    // Half the round trip in microseconds: 50 ms gives 25000.
    p->oneway = std::chrono::microseconds(roundtripms * 500);
    *port = boundport(p->front);
    p->thread = std::thread([p] { p->run(); });
    return p;
}

// Also clears up after a failed start, when a socket may be -1 and the thread was never started.
void delayproxystop(DelayProxy* proxy)
{
    if (!proxy)
        return;
    proxy->stop = true;
    if (proxy->thread.joinable())
        proxy->thread.join();
    if (proxy->front >= 0)
        close(proxy->front);
    if (proxy->back >= 0)
        close(proxy->back);
    delete proxy;
}
