/*
 * Runs the master as a child process and reads its list over HTTP. Starting it learns both ports
 * from the first line the child prints, and every later request uses the HTTP port stored then.
 * Waiting for a list is repeated reading, with a failed read counting as an empty list.
 */
#include "masterprocess.h"

#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

MasterProcess::~MasterProcess()
{
    masterstop(*this);
}

int masterstart(MasterProcess& m, int timeout)
{
    int fds[2];
    if (pipe(fds) != 0)
        return 0;
    fflush(nullptr);
    m.pid = fork();
    if (m.pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        std::string seconds = std::to_string(timeout);
        // Port 0 lets the system pick free ports, so the real numbers are known only from the
        // output.
        execl(MASTER_BINARY, "master", "--udp", "0", "--http", "0", "--timeout", seconds.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    // With the parent's copy of the write end closed, a child that dies early shows up as POLLHUP
    // instead of using up the 20 seconds.
    close(fds[1]);
    // The first line names both ports.
    std::string line;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
        pollfd p{fds[0], POLLIN, 0};
        char c;
        // The 100 ms limit brings the loop back to its deadline check when the child is silent.
        if (poll(&p, 1, 100) > 0 && read(fds[0], &c, 1) == 1)
            line += c;
        else if (p.revents & POLLHUP)
            break;
    }
    close(fds[0]);
    unsigned udp = 0, http = 0;
    // On failure pid stays set, so the destructor still ends the child.
    if (sscanf(line.c_str(), "master: advertisements on UDP port %u, the list on http://0.0.0.0:%u/", &udp, &http) != 2)
        return 0;
    m.udp = uint16_t(udp);
    m.http = uint16_t(http);
    return 1;
}

void masterstop(MasterProcess& m)
{
    // Makes a second stop harmless, and keeps kill from getting -1, which would signal every
    // process it may.
    if (m.pid <= 0)
        return;
    kill(m.pid, SIGTERM);
    waitpid(m.pid, nullptr, 0);
    m.pid = -1;
}

int masterget(const MasterProcess& m, const std::string& path, std::string* body, bool acceptgzip,
              std::string* encoding)
{
    httplib::Client client("127.0.0.1", m.http);
    client.set_connection_timeout(5);
    client.set_decompress(false);
    httplib::Headers headers;
    if (acceptgzip)
        headers.emplace("Accept-Encoding", "gzip");
    httplib::Result result = client.Get(path.c_str(), headers);
    if (!result)
        return 0;
    *body = result->body;
    if (encoding)
        *encoding = result->get_header_value("Content-Encoding");
    return result->status;
}

nlohmann::json masterservers(const MasterProcess& m)
{
    std::string body;
    if (masterget(m, "/servers.json", &body) != 200)
        return nlohmann::json::array();
    // Without exceptions, bad JSON comes back as a discarded value.
    nlohmann::json list = nlohmann::json::parse(body, nullptr, false);
    if (list.is_discarded() || !list.contains("servers"))
        return nlohmann::json::array();
    return list["servers"];
}

nlohmann::json masterwaitlist(const MasterProcess& m, const std::function<bool(const nlohmann::json&)>& holds,
                              int milliseconds)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        nlohmann::json servers = masterservers(m);
        // The list is tested before the time, so even 0 ms gives one read. After a timeout the
        // returned list may not satisfy holds.
        if (holds(servers) || std::chrono::steady_clock::now() >= end)
            return servers;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

nlohmann::json listedat(const nlohmann::json& servers, uint16_t port)
{
    for (const nlohmann::json& s : servers)
        if (s.value("port", 0) == port)
            return s;
    return nullptr;
}
