// A full server under load: 32 clients at honest rates (orientation ten
// times a second, position once a second, a key change every two seconds)
// with the delay of chat lines relayed between two of them measured; then one
// of them floods, is disconnected for it, and a newcomer takes its slot.
#include "fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <time.h>

namespace {

constexpr int CLIENTS = 32;

double nowseconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

std::string numbered(const char* prefix, size_t n)
{
    char text[32];
    snprintf(text, sizeof text, "%s%zu", prefix, n);
    return text;
}

struct Honest {
    TestClient* client = nullptr;
    int slot = -1;
    float pos[3] = {};
    double nextorientation = 0, nextposition = 0, nextkey = 0;
    int walk = 0;
    int honest = 1;
};

// Chat probes from one client to another: when each was sent and arrived.
struct Probes {
    std::vector<double> sent, delay;
    int lost() const
    {
        return int(std::count(delay.begin(), delay.end(), -1.0));
    }
    double worst() const
    {
        return delay.empty() ? 0 : *std::max_element(delay.begin(), delay.end());
    }
    double median() const
    {
        std::vector<double> d;
        for (double v : delay)
            if (v >= 0)
                d.push_back(v);
        std::sort(d.begin(), d.end());
        return d.empty() ? 0 : d[d.size() / 2];
    }
};

void sendhonest(Honest& h, double now)
{
    if (!h.honest)
        return;
    if (now >= h.nextorientation) {
        clientsend(*h.client, msgfloats(MSG_ORIENTATION, 1, 0, 0), 1);
        h.nextorientation = now + 0.1;
    }
    if (now >= h.nextposition) {
        clientsend(*h.client, msgfloats(MSG_POSITION, h.pos[0], h.pos[1], h.pos[2]), 1);
        h.nextposition = now + 1.0;
    }
    if (now >= h.nextkey) {
        h.walk ^= 1;
        clientsend(*h.client, {uint8_t(MSG_ACTIONKEYS | h.walk << 7)});
        h.nextkey = now + 2.0;
    }
}

// Runs the honest clients for the time given while probe lines go from
// `from` to `to` every 0.2 s; flood() is called every pass.
template <typename Flood>
Probes runfor(std::vector<Honest>& hs, std::vector<TestClient*>& all, Honest& from, Honest& to, double seconds,
              Flood flood)
{
    Probes probes;
    double start = nowseconds(), nextprobe = start;
    double end = start + seconds;
    // Late lines get a second past the end to arrive before they count as lost.
    while (nowseconds() < end + 1.0) {
        double now = nowseconds();
        for (Honest& h : hs)
            sendhonest(h, now);
        flood(now);
        if (now < end && now >= nextprobe) {
            clientsend(*from.client, msgchat(CHAT_ALL, numbered("probe ", probes.sent.size())));
            probes.sent.push_back(now);
            probes.delay.push_back(-1);
            nextprobe = now + 0.2;
        }
        pumpclients(all, 0);
        double arrived = nowseconds();
        for (const auto& m : to.client->inbox) {
            if (m.size() < 9 || m[0] != (MSG_CHAT | CHAT_ALL << 4) || m[1] != from.slot)
                continue;
            size_t n = size_t(atoi(reinterpret_cast<const char*>(m.data()) + 8));
            if (n < probes.delay.size() && probes.delay[n] < 0)
                probes.delay[n] = arrived - probes.sent[n];
        }
        for (TestClient* c : all)
            c->inbox.clear();
        if (now >= end && probes.lost() == 0)
            break;
    }
    return probes;
}

TEST(ServerLoad, ThirtyTwoHonestClientsAndOneFlooder)
{
    GameServer game;
    ASSERT_TRUE(startgame(game));
    std::vector<std::unique_ptr<TestClient>> clients;
    std::vector<TestClient*> all;
    for (int i = 0; i < CLIENTS; i++) {
        clients.push_back(std::make_unique<TestClient>());
        ASSERT_TRUE(clientbegin(*clients.back(), game.release, numbered("127.0.3.", size_t(i + 1)).c_str()));
        all.push_back(clients.back().get());
    }
    double deadline = nowseconds() + 60;
    clientsjoin(all, 60000);
    std::vector<Honest> hs(CLIENTS);
    for (int i = 0; i < CLIENTS; i++) {
        ASSERT_TRUE(all[size_t(i)]->joined) << "client " << i;
        hs[size_t(i)].client = all[size_t(i)];
        hs[size_t(i)].slot = all[size_t(i)]->state.slot;
        clientsend(*all[size_t(i)], msgjoin(i & 1, 0, numbered("L", size_t(i))));
    }
    // Every spawn reaches everyone; each client takes its own spawn column.
    int spawned = 0;
    while (spawned < CLIENTS && nowseconds() < deadline) {
        pumpclients(all, 5);
        for (Honest& h : hs) {
            for (const auto& m : h.client->inbox) {
                int slot, x, y, weapon;
                if (m.empty() || (m[0] & 15) != MSG_SPAWN)
                    continue;
                spawncolumn(m, &slot, &x, &y, &weapon);
                if (slot == h.slot && h.pos[0] == 0) {
                    h.pos[0] = float(x) + 0.5f, h.pos[1] = float(y) + 0.5f, h.pos[2] = float(FLAT_TOP) - 2.4f;
                    spawned++;
                }
            }
            h.client->inbox.clear();
        }
    }
    ASSERT_EQ(spawned, CLIENTS);

    Probes calm = runfor(hs, all, hs[0], hs[1], 2.0, [](double) {});
    printf("honest: %zu chat lines relayed, median %.1f ms, worst %.1f ms, %d lost\n", calm.sent.size(),
           calm.median() * 1000, calm.worst() * 1000, calm.lost());
    EXPECT_EQ(calm.lost(), 0);
    EXPECT_LT(calm.worst(), 1.0);

    // The last client floods: a thousand messages a second and more.
    Honest& flooder = hs.back();
    flooder.honest = 0;
    size_t printed = game.process.text.size();
    Probes flooded = runfor(hs, all, hs[0], hs[1], 2.0, [&](double) {
        if (flooder.client->disconnected || !flooder.client->net.peer)
            return;
        for (int i = 0; i < 8; i++)
            clientsend(*flooder.client, msgfloats(MSG_ORIENTATION, 0, 1, 0), 1);
    });
    printf("one flooding: %zu chat lines relayed, median %.1f ms, worst %.1f ms, %d lost\n", flooded.sent.size(),
           flooded.median() * 1000, flooded.worst() * 1000, flooded.lost());
    EXPECT_EQ(flooded.lost(), 0);
    EXPECT_LT(flooded.worst(), 1.0);
    char notice[80];
    snprintf(notice, sizeof notice, "\nPlayer %d disconnected: more than 120 messages a second\n", flooder.slot);
    EXPECT_TRUE(serverwaitfor(game.process, notice, 2000, printed)) << game.process.text.substr(printed);
    // Only the flooder went.
    EXPECT_EQ(countof(game.process.text.substr(printed), "disconnected"), 1);

    // Its slot is free again for a newcomer, who joins at once.
    TestClient newcomer;
    all.push_back(&newcomer);
    ASSERT_TRUE(clientbegin(newcomer, game.release, "127.0.4.1"));
    deadline = nowseconds() + 10;
    while (!newcomer.joined && nowseconds() < deadline) {
        double now = nowseconds();
        for (Honest& h : hs)
            sendhonest(h, now);
        pumpclients(all, 2);
        for (TestClient* c : all)
            if (c != &newcomer)
                c->inbox.clear();
    }
    ASSERT_TRUE(newcomer.joined);
    EXPECT_EQ(newcomer.state.slot, flooder.slot);
    for (int i = 0; i + 1 < CLIENTS; i++)
        EXPECT_FALSE(hs[size_t(i)].client->disconnected) << "client " << i;
    EXPECT_EQ(stopgame(game), 0);
}

} // namespace
