#pragma once
// Real game servers on a flat world that advertise on a test's master.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "masterprocess.h"
#include "serverprocess.h"

struct Advertiser {
    ServerProcess process;
    std::string name;
    int limit = 0;
    // Ended (woken first if a test stopped it) and its folder removed.
    ~Advertiser();
};

// Starts the servers (name, limit) one after another; 1 when each has sent
// its info to the master.
int advertiseall(std::vector<std::unique_ptr<Advertiser>>& servers, const MasterProcess& master,
                 const std::vector<std::pair<std::string, int>>& names);
