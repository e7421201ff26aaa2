/*
 * Starts bot programs against a test server and gives tests the means to judge what the bots did.
 * A watching TestClient collects the server's messages, and readgamelog folds them in arrival
 * order into a GameLog, which keeps its state from one call to the next. For the world itself,
 * freshmap fetches the map as a new player receives it, and worlddifference compares two such
 * maps.
 */
#include "botprocess.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "harness.h"
#include "mapfixture.h"
#include "net/messages.h"
#include "net/protocol.h"
#include "simulation/weapons.h"
#include "testfiles.h"

// Returns 0 when the program cannot be copied into the folder, otherwise whatever startprogram
// answers. The program's path goes in as the first word, before the caller's arguments.
int startbotwith(BotProcess& b, const std::string& dir, const std::vector<std::string>& arguments)
{
    // Bots started one after another in one folder share the copy (a running
    // program cannot be overwritten).
    std::string program = dir + "/bot";
    // An executable already in place is used as it is, so cp runs only for the first bot in a
    // folder.
    std::string copy = "test -x '" + program + "' || cp '" BOT_BINARY "' '" + program + "'";
    if (system(copy.c_str()) != 0)
        return 0;
    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return startprogram(b, dir, words);
}

// The caller's options go between the port and the address, which stays the last word. The server
// must already have its port when this is called.
int startbots(BotProcess& b, const std::string& dir, const ServerProcess& server,
              const std::vector<std::string>& arguments)
{
    std::vector<std::string> words = {"--port", std::to_string(server.port)};
    words.insert(words.end(), arguments.begin(), arguments.end());
    words.push_back("127.0.0.1");
    return startbotwith(b, dir, words);
}

void signalbots(const BotProcess& b, int signal)
{
    // To kill(), a pid of 0 means the caller's whole process group and a negative one a group or
    // every process, so an unstarted bot must not reach it.
    if (b.pid > 0)
        kill(b.pid, signal);
}

// Later messages are read in the light of earlier ones: shots, builds and grenades are credited
// with the tool last seen for that slot. The same log should therefore be passed for the whole
// game.
void readgamelog(TestClient& c, GameLog& log)
{
    for (const std::vector<uint8_t>& m : c.inbox) {
        const uint8_t* bytes = m.data();
        size_t n = m.size();
        if (n == 0)
            continue;
        // The low four bits select the message type; the upper four are ignored here.
        switch (bytes[0] & 15) {
        case MSG_POSITION: {
            VectorMessage v;
            // The slot indexes the player table, so it is checked as well as the decoding. The
            // other cases follow the same pattern.
            if (decodeposition(bytes, n, &v) && v.slot >= 0 && v.slot < 32)
                log.players[v.slot].positions.push_back({v.v[0], v.v[1], v.v[2]});
            break;
        }
        case MSG_ORIENTATION: {
            VectorMessage v;
            if (decodeorientation(bytes, n, &v) && v.slot >= 0 && v.slot < 32)
                log.players[v.slot].look = {v.v[0], v.v[1], v.v[2]};
            break;
        }
        case MSG_SPAWN: {
            SpawnMessage s;
            if (decodespawn(bytes, n, &s) && s.slot >= 0 && s.slot < 32) {
                PlayerLog& p = log.players[s.slot];
                if (s.hasname)
                    p.name = s.name;
                // The team is taken from the spawn column, not from a field: x = 255 is team 0, x
                // = 256 is team 1, the halves of a 512 wide map.
                p.team = s.x >= 256 ? 1 : 0;
                p.spawncolumn[0] = s.x;
                p.spawncolumn[1] = s.y;
                // A spawn puts the gun in hand without a tool message, so shots count from the
                // start. relayedtool is left alone and thus shows only what was really relayed.
                p.tool = TOOL_GUN;
                p.alive = 1;
            }
            break;
        }
        case MSG_TOOL: {
            ToolMessage t;
            if (decodetoolrelay(bytes, n, &t) && t.slot >= 0 && t.slot < 32)
                log.players[t.slot].tool = log.players[t.slot].relayedtool = t.tool;
            break;
        }
        case MSG_BLOCKCOLOR: {
            BlockColorMessage c;
            if (decodeblockcolorrelay(bytes, n, &c) && c.slot >= 0 && c.slot < 32)
                log.players[c.slot].blockcolor = c.color & 0xFFFFFF;
            break;
        }
        case MSG_ACTIONKEYS: {
            // Counts messages that report the tool in use while the gun is held, not single
            // bullets.
            ActionKeysMessage a;
            if (decodeactionkeysrelay(bytes, n, &a) && a.slot >= 0 && a.slot < 32 && a.usetool &&
                log.players[a.slot].tool == TOOL_GUN)
                log.players[a.slot].shots++;
            break;
        }
        case MSG_BLOCKACTION: {
            BlockActionMessage b;
            if (!decodeblockactionrelay(bytes, n, &b))
                break;
            if (b.action == BLOCK_REMOVE_COLUMN3)
                log.digs++;
            else if (b.action == BLOCK_REMOVE_BOX3)
                log.craters.push_back(Crater{b.x, b.y, b.z});
            else if (b.action == BLOCK_BUILD && b.builder >= 0 && b.builder < 32) {
                // Tool and colour are noted at the moment of building, because later messages may
                // change both.
                PlayerLog& p = log.players[b.builder];
                p.builds++;
                p.buildtool = p.tool;
                p.buildcolor = p.blockcolor;
            }
            break;
        }
        case MSG_KILL: {
            // Counted before decoding, so the total covers kill messages whose victim cannot be
            // recorded.
            log.kills++;
            KillMessage k;
            if (decodekill(bytes, n, &k) && k.victim >= 0 && k.victim < 32) {
                log.players[k.victim].killedby = k.killer;
                log.players[k.victim].alive = 0;
            }
            break;
        }
        case MSG_GRENADE: {
            GrenadeMessage g;
            if (decodegrenade(bytes, n, &g) && g.slot >= 0 && g.slot < 32) {
                log.players[g.slot].grenades++;
                log.players[g.slot].grenadetool = log.players[g.slot].tool;
            }
            break;
        }
        case MSG_OBJECTIVE: {
            ObjectiveMessage o;
            // Only a capture that also wins the game counts. The winner's team comes from that
            // player's logged spawn, so the spawn must have been read earlier.
            if (decodeobjective(bytes, n, &o) && o.code == OBJ_CAPTURE && o.win) {
                log.wins++;
                if (o.slot >= 0 && o.slot < 32)
                    log.winnerteam = log.players[o.slot].team;
            }
            break;
        }
        }
    }
    // Emptying the inbox keeps the next call from counting the same messages twice.
    c.inbox.clear();
}

// Joins as a new client just to receive the current map, then leaves. An empty result means the
// join failed.
std::vector<uint8_t> freshmap(unsigned release)
{
    TestClient c;
    if (!clientjoin(c, release, "127.0.0.1", 30000))
        return {};
    std::vector<uint8_t> map = c.map;
    clientclose(c);
    return map;
}

namespace {

// Reads a little-endian word; the caller makes sure that four bytes are there.
uint32_t wordat(const std::vector<uint8_t>& m, size_t at)
{
    return uint32_t(m[at]) | uint32_t(m[at + 1]) << 8 | uint32_t(m[at + 2]) << 16 | uint32_t(m[at + 3]) << 24;
}

// Compares the three low bytes and ignores the top one. Each may differ by up to 7: 0x80 and 0x87
// are close, 0x80 and 0x88 are not.
int closecolour(uint32_t a, uint32_t b)
{
    for (int shift = 0; shift < 24; shift += 8) {
        int d = int(a >> shift & 255) - int(b >> shift & 255);
        if (d > 7 || d < -7)
            return 0;
    }
    return 1;
}

} // namespace

// Returns an empty string for matching maps, otherwise the first difference in words. Slabs must
// match exactly, colours only closely.
std::string worlddifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    size_t i = 0;
    for (int column = 0; column < 512 * 512; column++) {
        std::string where = "column (" + std::to_string(column % 512) + ", " + std::to_string(column / 512) + ")";
        for (;;) {
            if (i + 4 > a.size() || i + 4 > b.size())
                return where + ": a map ends early";
            // Equal headers mean equal slab lengths, so one index can walk both maps.
            if (memcmp(&a[i], &b[i], 4) != 0)
                return where + ": different slabs";
            int next = a[i], top = a[i + 1], end = a[i + 2];
            // A nonzero first byte is the slab's length in words including its header. Zero marks
            // the column's last slab, whose length follows from its colour range: top 60 and end
            // 62 give 3 words, an end above the top gives none.
            size_t words = next ? size_t(next - 1) : size_t(end >= top ? end - top + 1 : 0);
            if (i + 4 + words * 4 > a.size() || i + 4 + words * 4 > b.size())
                return where + ": a map ends early";
            for (size_t w = 0; w < words; w++) {
                uint32_t ca = wordat(a, i + 4 + w * 4), cb = wordat(b, i + 4 + w * 4);
                if (!closecolour(ca, cb)) {
                    char colours[64];
                    snprintf(colours, sizeof colours, ": colours %06X and %06X", ca & 0xFFFFFF, cb & 0xFFFFFF);
                    return where + colours;
                }
            }
            i += 4 + words * 4;
            if (!next)
                break;
        }
    }
    // Both maps must end right after the last column, so extra bytes count as a difference.
    return i == a.size() && i == b.size() ? "" : "the maps differ in length";
}

// The release is worked out from the contents of client.exe in the game folder. Building the
// string from a range keeps the zero bytes inside the file.
unsigned gamerelease(const std::string& dir)
{
    std::vector<uint8_t> bytes = readfile(dir + "/client.exe");
    return releaseof(std::string(bytes.begin(), bytes.end()));
}

