/*
 * Writes a flat map, runs the server as a child process on it, and moves joined players about over
 * the network. The test process holds a single world in memory, which loading replaces, worldspans
 * reads and starting a server overwrites with flat ground. A game must be started before players
 * join, and it ends in stopgame or, failing that, in the destructor. Joined clients gather in a
 * list owned by the caller, which the later waits take.
 */
#include "fixture.h"

#include "world/edit.h"
#include "world/mapfile.h"
#include "world/voxelmap.h"

#include <cmath>
#include <cstdlib>
#include "net/transport.h"
#include <gtest/gtest.h>
#include <enet/enet.h>

namespace {

// ENet once for the whole test program.
class EnetEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_EQ(netstartup(), 0); }
    void TearDown() override { netshutdown(); }
};
// Runs during static initialisation, before the tests start; GoogleTest takes ownership of the
// object, so nothing here deletes it.
const auto* enetenvironment = ::testing::AddGlobalTestEnvironment(new EnetEnvironment);

} // namespace

void makeflatworld(int top)
{
    std::vector<uint8_t> bytes;
    for (int i = 0; i < MAP_COLUMNS; i++) {
        // One slab: header {last, topstart, topend, 0}, then the top colour.
        const uint8_t column[8] = {0, uint8_t(top), uint8_t(top), 0, 0x40, 0x80, 0x30, 0x7F};
        bytes.insert(bytes.end(), column, column + 8);
    }
    ASSERT_EQ(loadworld(bytes), 1);
}

int loadworld(const std::vector<uint8_t>& bytes)
{
    MapProblem problem;
    if (!mapplace(bytes.data(), bytes.size(), &problem))
        return 0;
    mapload();
    return 1;
}

std::vector<int32_t> worldspans()
{
    std::vector<int32_t> all;
    int32_t spans[SPAN_LIST_CAPACITY];
    for (int y = 0; y < MAP_SIZE; y++)
        for (int x = 0; x < MAP_SIZE; x++) {
            int n = mapspans(x, y, spans);
            // Only the first n entries belong to this column; the rest of the buffer is left from
            // earlier ones.
            all.insert(all.end(), spans, spans + n);
        }
    return all;
}

int startgame(GameServer& g, const std::string& config, int maxplayers)
{
    ServerFolder folder;
    folder.config = config;
    std::string dir = makeserverfolder(folder);
    g.release = releaseof(folder.client);
    return startgamein(g, dir, maxplayers);
}

int startgamein(GameServer& g, const std::string& dir, int maxplayers)
{
    makeflatworld(FLAT_TOP);
    savemapto(dir, "flat");
    if (!serverstart(g.process, dir))
        return 0;
    serverinput(g.process, "flat\n" + std::to_string(maxplayers) + "\nTest Server\nn\n");
    return serverwaitfor(g.process, "\"quit\" to quit\n", 10000);
}

GameServer::~GameServer()
{
    if (process.pid > 0) {
        serverkill(process);
        EXPECT_TRUE(removeserverfolder(process.dir));
    }
}

int stopgame(GameServer& g)
{
    serverinput(g.process, "quit\n");
    if (!serverwaitexit(g.process, 10000))
        serverkill(g.process);
    EXPECT_TRUE(removeserverfolder(g.process.dir));
    return g.process.status;
}

void spawncolumn(const std::vector<uint8_t>& m, int* slot, int* x, int* y, int* weapon)
{
    // Low bits first: 4 of message id, 5 of slot, 9 of x, 8 of y less 128, then the weapon. A y
    // field of 10 means row 138, so y spans 128 to 383.
    uint32_t w = wordof(m);
    *slot = int(w >> 4 & 31);
    *x = int(w >> 9 & 511);
    *y = int(w >> 18 & 255) + 128;
    *weapon = int(w >> 26);
}

int joinplayer(GameServer& g, Player& p, int team, int weapon, const std::string& name, const char* source,
               std::vector<TestClient*>& all)
{
    if (!clientjoin(p.client, g.release, source))
        return 0;
    // The list keeps a pointer into p, so p must stay in place while the list is in use.
    all.push_back(&p.client);
    p.slot = p.client.state.slot;
    clientsend(p.client, msgjoin(team, weapon, name));
    for (;;) {
        std::vector<uint8_t> m = waitmessage(p.client, all, 10, 15, 5000);
        if (m.empty())
            return 0;
        int slot, x, y, w;
        spawncolumn(m, &slot, &x, &y, &w);
        // Another player's spawn may arrive first; it is dropped and the wait starts afresh.
        if (slot != p.slot)
            continue;
        p.pos[0] = float(x) + 0.5f;
        p.pos[1] = float(y) + 0.5f;
        p.pos[2] = float(FLAT_TOP) - 2.4f;
        return 1;
    }
}

void walkto(Player& p, float x, float y, float z, std::vector<TestClient*>& all)
{
    for (;;) {
        float dx = x - p.pos[0], dy = y - p.pos[1];
        // Height is assigned outright and can be compared exactly, while x and y are sums of float
        // steps and need a tolerance.
        if (fabsf(dx) < 1e-4f && fabsf(dy) < 1e-4f && p.pos[2] == z)
            break;
        // Each axis is clamped separately: 5 voxels take steps of 1.9, 1.9 and 1.2.
        p.pos[0] += dx > 1.9f ? 1.9f : dx < -1.9f ? -1.9f : dx;
        p.pos[1] += dy > 1.9f ? 1.9f : dy < -1.9f ? -1.9f : dy;
        p.pos[2] = z;
        // Reliable order is not kept for unsequenced packets; a short pause per
        // step keeps them in the order sent.
        clientsend(p.client, msgfloats(0, p.pos[0], p.pos[1], p.pos[2]), 1);
        pumpclients(all, 17);
        // A refused step comes back as a correction to the server's position.
        for (auto& m : p.client.inbox)
            if (m.size() == 14 && m[0] == 0 && m[1] == p.slot) {
                p.pos[0] = floatof(m, 2);
                p.pos[1] = floatof(m, 6);
                p.pos[2] = floatof(m, 10);
                // Emptied so that a later pass does not apply the same correction again.
                m.clear();
            }
    }
}
