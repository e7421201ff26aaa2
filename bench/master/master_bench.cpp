// The master's costs: registering and expiring a server in the table, and
// the real program serving /servers.json with 10,000 servers registered over
// real ENet links, measured with wrk while the master runs on one core.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "master/servertable.h"
#include "net/transport.h"

namespace {

// Turns an index into a distinct non-null pointer value: 0 gives 64, 1 gives 128. No NetPeer lives
// at these addresses, so they can serve as identities but must not be dereferenced.
NetPeer* fakepeer(int i)
{
    return reinterpret_cast<NetPeer*>(uintptr_t(i + 1) * 64);
}

// A full table turning over: each iteration registers a server (the link and
// its MASTER_INFO) and expires the one registered longest ago.
void BM_TableRegisterAndExpire(benchmark::State& state)
{
    auto table = std::make_unique<ServerTable>();
    tablereset(table.get());
    // Each server of one address on a game port of its own.
    uint8_t bytes[MASTER_INFO_MAX_BYTES];
    // Encodes into the shared buffer and returns the length. Passing bytes and info(i) to one call
    // works because arguments are evaluated before the call's body runs. Ports run from 1 to
    // 60000, so none is 0 and the 10,000 live servers all differ.
    auto info = [&](int i) { return encodemasterinfo(MasterInfo{16, uint16_t(1 + i % 60000), "Some Server 12"}, bytes); };
    int displaced;
    const int kept = 10000;
    std::vector<int> ring(kept);
    // Integer division puts MASTER_SERVERS_PER_ADDRESS consecutive servers on one address: with a
    // cap of 16, servers 0 to 15 share address 0 and server 16 starts address 1.
    for (int i = 0; i < kept; i++) {
        tableadd(table.get(), fakepeer(i), uint32_t(i / MASTER_SERVERS_PER_ADDRESS), 0, &ring[i]);
        tableinfo(table.get(), ring[i], bytes, info(i), 0, &displaced);
    }
    int oldest = 0;
    // Counts on from the fill, so new servers get addresses after those already used: with a cap
    // of 16 the fill ends at address 624 and this starts at 625.
    uint32_t address = kept;
    for (auto _ : state) {
        // Removing before adding holds the table at 10,000 servers and frees fakepeer(oldest) for
        // the new one, so no two live servers share a peer value.
        tableremove(table.get(), ring[oldest]);
        int slot;
        tableadd(table.get(), fakepeer(oldest), address++ / MASTER_SERVERS_PER_ADDRESS, 0, &slot);
        tableinfo(table.get(), slot, bytes, info(int(address)), 0, &displaced);
        // The newcomer takes the removed server's place in the ring, which makes the next index
        // the oldest; the index wraps from 9999 to 0.
        ring[oldest] = slot;
        oldest = (oldest + 1) % kept;
    }
    benchmark::DoNotOptimize(table->listed);
}
BENCHMARK(BM_TableRegisterAndExpire);

// Reads the VmRSS line of the process's status file. Lines that don't match leave kib alone, so an
// unreadable file or a missing line gives 0.
long residentkib(pid_t pid)
{
    FILE* f = fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    long kib = 0;
    char line[256];
    while (f && fgets(line, sizeof line, f))
        if (sscanf(line, "VmRSS: %ld", &kib) == 1)
            break;
    if (f)
        fclose(f);
    return kib;
}

// The CPUs this process may use.
std::vector<int> allowedcpus()
{
    cpu_set_t set;
    std::vector<int> cpus;
    // A failed query leaves the list empty, which the caller's test for two processors also
    // catches. CPUs are added in ascending order.
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        for (int c = 0; c < CPU_SETSIZE; c++)
            if (CPU_ISSET(c, &set))
                cpus.push_back(c);
    return cpus;
}

// The output of a shell command, run without the benchmark's descriptors:
// wrk's event loop takes only descriptors below a small bound.
std::string run(const std::string& command)
{
    int fds[2];
    if (pipe(fds) != 0)
        return "";
    pid_t child = fork();
    if (child == 0) {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        // Must follow the dup2 calls: it closes both original pipe ends too, and descriptors 1 and
        // 2 are by then the child's way to write.
        for (int fd = 3; fd < 65536; fd++)
            close(fd);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // While the parent held a write end, the read loop below would never see end of file.
    close(fds[1]);
    std::string out;
    char chunk[4096];
    ssize_t n;
    while ((n = read(fds[0], chunk, sizeof chunk)) > 0)
        out.append(chunk, size_t(n));
    close(fds[0]);
    // Waiting comes after the output is drained, since a child blocked on a full pipe could not
    // exit.
    waitpid(child, nullptr, 0);
    return out;
}

// The links must stay up throughout the measurement, so one thread keeps servicing them while this
// one polls the list, runs wrk and reads the master's memory.
void BM_ServersJsonTenThousandWithWrk(benchmark::State& state)
{
    const int servers = 10000;
    std::vector<int> cpus = allowedcpus();
    // The shell prints where wrk is found and nothing when it isn't, so empty output means it is
    // missing.
    if (cpus.size() < 2 || run("command -v wrk").empty()) {
        state.SkipWithError("needs wrk (Debian package wrk) and two processors");
        return;
    }
    // The master on one processor; everything else on the others.
    int mastercpu = cpus.back();
    int pipefd[2];
    if (pipe(pipefd) != 0)
        return;
    pid_t master = fork();
    if (master == 0) {
        // Pinning between fork and exec lets the program start with the affinity already set; exec
        // keeps it, and threads it creates inherit it.
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(mastercpu, &one);
        sched_setaffinity(0, sizeof one, &one);
        dup2(pipefd[1], 1);
        execl(MASTER_BINARY, "master", "--udp", "0", "--http", "0", static_cast<char*>(nullptr));
        _exit(127);
    }
    // With this copy closed, fgets below returns at end of file instead of hanging if the master
    // exits without printing.
    close(pipefd[1]);
    cpu_set_t rest;
    CPU_ZERO(&rest);
    for (int c : cpus)
        if (c != mastercpu)
            CPU_SET(c, &rest);
    // Must precede the pumping thread and the wrk runs, which inherit this thread's affinity.
    sched_setaffinity(0, sizeof rest, &rest);
    char line[256] = "";
    FILE* out = fdopen(pipefd[0], "r");
    unsigned udp = 0, http = 0;
    // Waits for the master's first line and takes the real ports from it, since both were passed
    // as 0.
    if (!fgets(line, sizeof line, out) ||
        sscanf(line, "master: advertisements on UDP port %u, the list on http://0.0.0.0:%u/", &udp, &http) != 2) {
        state.SkipWithError("the master did not start");
        return;
    }
    long startkib = residentkib(master);

    // 625 local addresses of 16 links each (the master's cap per address).
    netstartup();
    const int perhost = MASTER_SERVERS_PER_ADDRESS, hosts = servers / perhost;
    std::vector<NetHost> links(hosts);
    std::atomic<int> connected{0};
    for (int h = 0; h < hosts; h++) {
        std::string source = "127.0." + std::to_string(10 + h / 250) + "." + std::to_string(1 + h % 250);
        nethostbind(&links[h], source.c_str(), 0, perhost);
        for (int p = 0; p < perhost; p++)
            netconnect(&links[h], 0x0100007f, uint16_t(udp), MASTER_CONNECT_DATA);
    }
    std::atomic<bool> stop{false};
    std::thread pumping([&] {
        while (!stop) {
            for (int h = 0; h < hosts; h++) {
                NetEvent e;
                // A zero timeout keeps one quiet host from holding up the others. Each host is
                // drained before the next is tried.
                while (netservice(&links[h], &e, 0) > 0) {
                    if (e.type == NET_EVENT_CONNECT) {
                        char name[32];
                        snprintf(name, sizeof name, "Server %d %d", h, connected.fetch_add(1));
                        uint8_t info[64];
                        // Layout: the byte 16, the name with its terminating zero, then the port,
                        // low byte first. "Server 0 0" has n = 10, so the zero is at 11, the port
                        // at 12 and 13, and the length is 14.
                        info[0] = 16;
                        size_t n = strlen(name);
                        memcpy(info + 1, name, n + 1);
                        // The counter has already been raised, so the first link gets port 20001
                        // and the ten-thousandth 30000, with no repeats.
                        uint16_t port = uint16_t(20000 + connected % 20000);
                        info[n + 2] = uint8_t(port), info[n + 3] = uint8_t(port >> 8);
                        sendreliable(e.peer, info, n + 4);
                        // Runs from 0 to 16, so it does not exceed the 16 sent in the first
                        // message.
                        uint8_t count = uint8_t(connected % 17);
                        sendreliable(e.peer, &count, 1);
                    }
                    if (e.type == NET_EVENT_RECEIVE)
                        neteventdone(&e);
                }
            }
            usleep(500);
        }
    });
    httplib::Client client("127.0.0.1", int(http));
    size_t listed = 0, bytes = 0;
    // Gives up after 600 polls, about two minutes of sleeping, and the shortfall is reported
    // below. Parsing without exceptions makes a malformed answer a discarded value, which leaves
    // the last count standing.
    for (int i = 0; i < 600 && listed < size_t(servers); i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (auto r = client.Get("/servers.json")) {
            nlohmann::json list = nlohmann::json::parse(r->body, nullptr, false);
            if (!list.is_discarded())
                listed = list["servers"].size();
            bytes = r->body.size();
        }
    }
    long fullkib = residentkib(master);
    // The plain list, and the list gzipped as browsers ask for it.
    std::string report, gzipreport;
    const std::string wrk = "wrk -t2 -c16 -d5s http://127.0.0.1:" + std::to_string(http) + "/servers.json";
    for (auto _ : state) {
        report = run(wrk + " 2>&1");
        gzipreport = run(wrk + " -H 'Accept-Encoding: gzip' 2>&1");
    }
    // Text without the marker, such as an error from wrk, gives 0, which for the plain run makes
    // the code below print what wrk said.
    auto rate = [](const std::string& text) {
        const char* at = strstr(text.c_str(), "Requests/sec:");
        return at ? atof(at + strlen("Requests/sec:")) : 0.0;
    };
    double persecond = rate(report);
    state.counters["gzip_requests_per_second"] = rate(gzipreport);
    state.counters["servers_listed"] = double(listed);
    state.counters["requests_per_second"] = persecond;
    state.counters["response_bytes"] = double(bytes);
    state.counters["master_rss_start_kib"] = double(startkib);
    state.counters["master_rss_full_kib"] = double(fullkib);
    // Divides the whole resident size, not the growth since the start: 10,000 KiB would give 1024
    // bytes per server.
    state.counters["rss_bytes_per_server"] = double(fullkib) * 1024 / servers;
    if (listed < size_t(servers))
        state.SkipWithError("not every server was listed");
    else if (persecond == 0)
        fprintf(stderr, "wrk said:\n%s\n", report.c_str());
    // The thread uses the links, so it must be joined before they are destroyed.
    stop = true;
    pumping.join();
    kill(master, SIGTERM);
    waitpid(master, nullptr, 0);
    for (NetHost& l : links)
        nethostdestroy(&l);
    // Closed after the master has ended, so its standard output keeps a reader for as long as it
    // runs.
    fclose(out);
}
// One iteration already holds two five-second wrk runs; the results are in the counters, not in
// the iteration's time.
BENCHMARK(BM_ServersJsonTenThousandWithWrk)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
