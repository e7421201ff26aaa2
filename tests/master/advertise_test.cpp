// Real game servers advertising on the real master over loopback, and what
// /servers.json then shows.
#include <gtest/gtest.h>
#include <signal.h>

#include <memory>
#include <string>
#include <vector>

#include "advertiser.h"
#include "freeport.h"
#include "net/connection.h"
#include "net/master.h"
#include "rawlinks.h"
#include "testclient.h"

namespace {

int playersat(const nlohmann::json& servers, uint16_t port)
{
    nlohmann::json s = listedat(servers, port);
    return s.is_null() ? -1 : s.value("players", -1);
}

TEST(MasterAdvertise, ThreeServersAreListedWithTheirPortsAndAJoinChangesTheCount)
{
    MasterProcess master;
    ASSERT_TRUE(masterstart(master));
    // A server whose game port answers nothing (a free port no one listens on),
    // listed before the real ones.
    PortClaim deafport;
    ASSERT_TRUE(claimport(&deafport));
    RawLinks deaf;
    ASSERT_EQ(deaf.open("127.0.0.9", master.udp, 1, MASTER_CONNECT_DATA), 1);
    uint8_t info[MASTER_INFO_MAX_BYTES];
    std::string deafinfo(reinterpret_cast<const char*>(info),
                         encodemasterinfo(MasterInfo{8, deafport.port, "Deaf"}, info));
    deaf.sendall(deafinfo);
    ASSERT_FALSE(listedat(masterwaitlist(master, [&](const nlohmann::json& l) { return l.size() == 1; }, 10000),
                          deafport.port)
                     .is_null());
    std::vector<std::unique_ptr<Advertiser>> servers;
    ASSERT_TRUE(advertiseall(servers, master, {{"Alpha Base", 8}, {"Bravo", 12}, {"Charlie 3", 32}}));
    // Every test server has a game port of its own, none of them 32887.
    nlohmann::json list = masterwaitlist(
        master,
        [&](const nlohmann::json& l) {
            deaf.pump(0);
            return l.size() == 4;
        },
        20000);
    ASSERT_EQ(list.size(), 4u) << list.dump();
    for (const auto& a : servers) {
        SCOPED_TRACE(a->name);
        ASSERT_NE(a->process.port, GAME_PORT);
        nlohmann::json s = listedat(list, a->process.port);
        ASSERT_FALSE(s.is_null()) << list.dump();
        EXPECT_EQ(s["address"], "127.0.0.1");
        EXPECT_EQ(s["name"], a->name);
        EXPECT_EQ(s["players"], 0);
        EXPECT_EQ(s["limit"], a->limit);
        EXPECT_LE(s["lastseen"].get<int>(), 60);
    }
    // Each real game port answered the master's probe with its map and
    // score; the deaf one, probed before them, did not.
    auto reachable = [&](const nlohmann::json& l) {
        int n = 0;
        for (const auto& a : servers)
            n += listedat(l, a->process.port).value("reachable", false);
        return n;
    };
    list = masterwaitlist(
        master,
        [&](const nlohmann::json& l) {
            deaf.pump(0);
            return reachable(l) == 3;
        },
        10000);
    ASSERT_EQ(reachable(list), 3) << list.dump();
    for (const auto& a : servers) {
        nlohmann::json s = listedat(list, a->process.port);
        EXPECT_EQ(s["map"], "flat");
        EXPECT_EQ(s["score"], nlohmann::json::array({0, 0}));
        EXPECT_EQ(s["spectators"], 0);
        EXPECT_EQ(s["spectatorlimit"], 8);
    }
    nlohmann::json unheard = listedat(list, deafport.port);
    EXPECT_EQ(unheard["reachable"], false) << list.dump();
    EXPECT_EQ(unheard["map"], "");
    EXPECT_EQ(unheard["score"], nlohmann::json::array());
    EXPECT_EQ(unheard["spectatorlimit"], 0);

    // Two players connect to Bravo: the count arrives within the ten seconds
    // of the advertisement's updates.
    TestClient first, second;
    testgameport = servers[1]->process.port;
    ASSERT_TRUE(clientconnect(first, releaseof("test client"), "127.0.0.2"));
    ASSERT_TRUE(clientconnect(second, releaseof("test client"), "127.0.0.3"));
    list = masterwaitlist(
        master,
        [&](const nlohmann::json& l) {
            pumpclients({&first, &second}, 0);
            deaf.pump(0);
            return playersat(l, servers[1]->process.port) == 2;
        },
        15000);
    pumpclients({&first, &second}, 0);
    EXPECT_EQ(playersat(list, servers[1]->process.port), 2) << list.dump();
    EXPECT_EQ(playersat(list, servers[0]->process.port), 0);
    EXPECT_EQ(playersat(list, servers[2]->process.port), 0);
    std::string body;
    ASSERT_EQ(masterget(master, "/servers.json", &body), 200);
    EXPECT_EQ(nlohmann::json::parse(body)["players"], 2);

    // A spectator is no player: with one player gone the count is one.
    TestClient spectator;
    ASSERT_TRUE(clientconnect(spectator, spectatorconnectdata(releaseof("test client")), "127.0.0.4"));
    clientclose(first);
    list = masterwaitlist(
        master,
        [&](const nlohmann::json& l) {
            pumpclients({&second, &spectator}, 0);
            deaf.pump(0);
            return playersat(l, servers[1]->process.port) == 1;
        },
        25000);
    EXPECT_EQ(playersat(list, servers[1]->process.port), 1) << list.dump();
    releaseport(&deafport);
}

TEST(MasterAdvertise, AServerThatQuitsOrFallsSilentLeavesTheList)
{
    // A link that acknowledges nothing for 3 s is dropped.
    MasterProcess master;
    ASSERT_TRUE(masterstart(master, 3));
    std::vector<std::unique_ptr<Advertiser>> servers;
    ASSERT_TRUE(advertiseall(servers, master, {{"Quitter", 8}, {"Sleeper", 8}, {"Stayer", 8}}));
    uint16_t quitter = servers[0]->process.port, sleeper = servers[1]->process.port, stayer = servers[2]->process.port;
    nlohmann::json list = masterwaitlist(master, [](const nlohmann::json& l) { return l.size() == 3; }, 20000);
    ASSERT_EQ(list.size(), 3u) << list.dump();

    serverinput(servers[0]->process, "quit\n");
    ASSERT_TRUE(serverwaitexit(servers[0]->process, 10000));
    list = masterwaitlist(master, [&](const nlohmann::json& l) { return listedat(l, quitter).is_null(); }, 10000);
    EXPECT_TRUE(listedat(list, quitter).is_null()) << list.dump();
    EXPECT_EQ(list.size(), 2u);

    // A stopped process answers nothing on its link.
    ASSERT_EQ(kill(servers[1]->process.pid, SIGSTOP), 0);
    list = masterwaitlist(master, [&](const nlohmann::json& l) { return listedat(l, sleeper).is_null(); }, 20000);
    EXPECT_TRUE(listedat(list, sleeper).is_null()) << list.dump();
    ASSERT_EQ(list.size(), 1u) << list.dump();
    EXPECT_FALSE(listedat(list, stayer).is_null());
}

} // namespace
