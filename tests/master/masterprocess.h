#pragma once
// The real master program as a child process on free ports of its own, and
// its list read over HTTP.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

struct MasterProcess {
    pid_t pid = -1;
    uint16_t udp = 0;  // where servers advertise
    uint16_t http = 0; // where the list is

    MasterProcess() = default;
    MasterProcess(const MasterProcess&) = delete;
    MasterProcess& operator=(const MasterProcess&) = delete;
    ~MasterProcess();
};

// Starts the master with --timeout seconds; 1 once it listens.
int masterstart(MasterProcess& m, int timeout = 60);
void masterstop(MasterProcess& m);

// GET path: the status (0: no answer) and the body, as the server sent it
// (not decompressed); acceptgzip asks for the list gzipped.
int masterget(const MasterProcess& m, const std::string& path, std::string* body, bool acceptgzip = false,
              std::string* encoding = nullptr);
// The "servers" array of /servers.json (an empty array when it cannot be read).
nlohmann::json masterservers(const MasterProcess& m);
// Reads the list every 100 ms until holds(list) or milliseconds have passed;
// the last list read.
nlohmann::json masterwaitlist(const MasterProcess& m, const std::function<bool(const nlohmann::json&)>& holds,
                              int milliseconds);
// The listed server of that game port, or null.
nlohmann::json listedat(const nlohmann::json& servers, uint16_t port);
