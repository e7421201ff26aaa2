/*
 * Puts real game servers on a test master's list. Each gets a folder naming that master and a flat
 * map, then has its startup questions answered through its input. Servers start in turn, and the
 * first failure ends the run.
 */
#include "advertiser.h"

#include <signal.h>

#include "mapfixture.h"

namespace {

int advertise(Advertiser& a, const MasterProcess& master, const std::string& name, int limit)
{
    a.name = name;
    a.limit = limit;
    ServerFolder folder;
    folder.config = "master 127.0.0.1\nmasterport " + std::to_string(master.udp) + "\n";
    std::string dir = makeserverfolder(folder);
    loadflatmap(40);
    savemapto(dir, "flat");
    if (!serverstart(a.process, dir))
        return 0;
    serverinput(a.process, "flat\n" + std::to_string(limit) + "\n" + name + "\ny\n");
    // The prompt alone is not enough: "Sent!" must also be in the output by then.
    return serverwaitfor(a.process, "\"quit\" to quit\n", 20000) && a.process.text.find("Sent!\n") != std::string::npos;
}

} // namespace

Advertiser::~Advertiser()
{
    if (process.pid > 0) {
        // A process halted by SIGSTOP acts on no signal but SIGKILL until it is continued.
        kill(process.pid, SIGCONT);
        serverkill(process);
    }
    removeserverfolder(process.dir);
}

int advertiseall(std::vector<std::unique_ptr<Advertiser>>& servers, const MasterProcess& master,
                 const std::vector<std::pair<std::string, int>>& names)
{
    for (const auto& [name, limit] : names) {
        // Stored before it starts, so a failed start is still cleaned up by the destructor.
        servers.push_back(std::make_unique<Advertiser>());
        if (!advertise(*servers.back(), master, name, limit))
            return 0;
    }
    return 1;
}
