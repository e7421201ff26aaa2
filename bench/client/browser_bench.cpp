// The server browser's network work against 100 servers on loopback: the
// master's list fetched over HTTP, then every server asked with the server
// query from one socket. The list comes from an HTTP server in this process
// in the master's format; each of the 100 servers is a UDP socket of its own
// that answers requests with the query's own encoder, on a thread of its own
// as a game server would. Each iteration opens the browser's scan afresh and
// steps it as the browser's frames do until every server has answered.
#include <benchmark/benchmark.h>

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "client/menu/serverscan.h"

namespace {

constexpr int SERVERS = 100;

struct Answerers {
    std::vector<int> sockets;
    std::vector<uint16_t> ports;
    std::atomic<int> running{1};
    std::thread thread;

    int start()
    {
        for (int i = 0; i < SERVERS; i++) {
            int s = socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in at{};
            at.sin_family = AF_INET;
            at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t length = sizeof at;
            if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
                getsockname(s, reinterpret_cast<sockaddr*>(&at), &length) != 0)
                return 0;
            sockets.push_back(s);
            ports.push_back(ntohs(at.sin_port));
        }
        thread = std::thread([this] { answer(); });
        return 1;
    }
    void answer()
    {
        std::vector<pollfd> fds;
        for (int s : sockets)
            fds.push_back({s, POLLIN, 0});
        while (running) {
            if (poll(fds.data(), fds.size(), 50) <= 0)
                continue;
            for (size_t i = 0; i < fds.size(); i++) {
                if (!(fds[i].revents & POLLIN))
                    continue;
                uint8_t request[QUERY_REQUEST_BYTES + 1], out[QUERY_ANSWER_MAX_BYTES];
                sockaddr_in from{};
                socklen_t length = sizeof from;
                ssize_t n = recvfrom(fds[i].fd, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&from), &length);
                QueryAnswer a{};
                uint8_t version = 0;
                if (n <= 0 || !decodequeryrequest(request, size_t(n), &a.token, &version))
                    continue;
                a.version = version;
                a.maxplayers = 16;
                a.caplimit = 3;
                snprintf(a.servername, sizeof a.servername, "Server %zu", i);
                snprintf(a.mapname, sizeof a.mapname, "hills");
                size_t bytes = encodequeryanswer(a, out);
                sendto(fds[i].fd, out, bytes, 0, reinterpret_cast<sockaddr*>(&from), length);
            }
        }
    }
    ~Answerers()
    {
        running = 0;
        if (thread.joinable())
            thread.join();
        for (int s : sockets)
            close(s);
    }
};

// The master's list of the answerers, as /servers.json.
std::string listof(const Answerers& a)
{
    nlohmann::json servers = nlohmann::json::array();
    for (uint16_t port : a.ports)
        servers.push_back({{"address", "127.0.0.1"}, {"port", port}, {"name", "Listed"}, {"players", 0},
                           {"limit", 16}, {"map", ""}, {"score", nlohmann::json::array()}, {"reachable", true},
                           {"lastseen", 0}});
    return nlohmann::json{{"servers", servers}, {"players", 0}}.dump();
}

double millisecondssince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_BrowserListsAndAsksHundredServers(benchmark::State& state)
{
    Answerers answerers;
    if (!answerers.start()) {
        state.SkipWithError("no sockets for the servers");
        return;
    }
    std::string list = listof(answerers);
    httplib::Server master;
    master.Get("/servers.json",
               [&](const httplib::Request&, httplib::Response& r) { r.set_content(list, "application/json"); });
    int port = master.bind_to_any_port("127.0.0.1");
    std::thread http([&] { master.listen_after_bind(); });
    static ServerScan scan;
    double firstrows = 0, answered = 0, worstrows = 0, worstanswered = 0;
    int incomplete = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        serverscanopen(&scan, "127.0.0.1", port);
        double rows = -1;
        while (scan.answered < SERVERS && millisecondssince(start) < 10000) {
            serverscanstep(&scan, 16); // a frame's wait
            if (rows < 0 && scan.list.count == SERVERS)
                rows = millisecondssince(start);
        }
        double all = millisecondssince(start);
        incomplete += scan.answered < SERVERS;
        serverscanclose(&scan);
        firstrows += rows;
        answered += all;
        worstrows = std::max(worstrows, rows);
        worstanswered = std::max(worstanswered, all);
    }
    master.stop();
    http.join();
    if (incomplete)
        state.SkipWithError("some servers never answered");
    double n = double(state.iterations());
    state.counters["first_rows_ms"] = firstrows / n;
    state.counters["all_answered_ms"] = answered / n;
    state.counters["worst_first_rows_ms"] = worstrows;
    state.counters["worst_all_answered_ms"] = worstanswered;
}
BENCHMARK(BM_BrowserListsAndAsksHundredServers)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

} // namespace
