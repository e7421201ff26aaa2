// The JSON of the server list, built with nlohmann::json.
#include "master/listing.h"

#include <arpa/inet.h>
#include <nlohmann/json.hpp>

#include "net/masterhost.h"

std::string listingjson(const ServerTable* table)
{
    nlohmann::json servers = nlohmann::json::array();
    int players = 0;
    for (const ServerEntry& e : table->entries) {
        // A free slot has no peer; a link still waiting for its first message has a peer but no
        // info to show.
        if (!e.peer || !e.hasinfo)
            continue;
        char address[INET_ADDRSTRLEN];
        in_addr in{e.address};
        inet_ntop(AF_INET, &in, address, sizeof address);
        // nlohmann::json makes an object of a list whose elements are all pairs starting with a
        // string, so a new line must keep that form or the whole entry becomes an array. The
        // division turns milliseconds into whole seconds: 2500 gives 2.
        servers.push_back({{"address", address},
                           {"port", e.info.port},
                           {"name", e.info.name},
                           {"players", e.players},
                           {"limit", e.info.maxplayers},
                           {"map", e.map},
                           {"score", e.scored ? nlohmann::json::array({e.score[0], e.score[1]}) : nlohmann::json::array()},
                           {"spectators", e.spectators},
                           {"spectatorlimit", e.spectatorlimit},
                           {"reachable", e.reachable != 0},
                           {"lastseen", masterpeersilence(e.peer) / 1000}});
        players += e.players;
    }
    // The total counts the servers listed above, not the waiting links.
    return nlohmann::json{{"servers", servers}, {"players", players}}.dump();
}
