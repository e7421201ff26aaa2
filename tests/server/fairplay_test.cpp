// The server's fair-play checks against cheating clients, over real UDP: each
// cheat is refused under its own kind and under no other, and repeated
// refusals kick the cheater with a reason it is told.
#include "fixture.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <utility>

#include "net/disconnect.h"
#include "net/protocol.h"
#include "simulation/weapons.h"

namespace {

const char* const KINDS[] = {"hit through a wall", "hit beyond reach", "fire rate", "rounds",
                             "block reach",        "block tool",       "dig rate",  "movement"};

// The count after each kind's name in the console's "fairplay" answer.
std::map<std::string, int> refusedbykind(GameServer& g)
{
    std::string line;
    EXPECT_GE(fairplayrefused(g.process, &line), 0) << g.process.text;
    std::map<std::string, int> counts;
    for (const char* kind : KINDS) {
        size_t at = line.find(std::string(kind) + " ");
        counts[kind] = at == std::string::npos ? -1 : atoi(line.c_str() + at + strlen(kind) + 1);
    }
    return counts;
}

float distance2d(const Player& a, const Player& b)
{
    return hypotf(a.pos[0] - b.pos[0], a.pos[1] - b.pos[1]);
}

struct Scene {
    GameServer& game;
    Player& shooter;
    Player& target; // a team-mate within a shot's reach, in the open
    Player& enemy;  // on the other half, beyond a shot's reach
    std::vector<TestClient*>& all;
};

void pause(Scene& s, int ms)
{
    pumpclients(s.all, ms);
}

void hits(Scene& s, const Player& target, int count, int spacingms)
{
    for (int i = 0; i < count; i++) {
        clientsend(s.shooter.client, msghit(HIT_TORSO, target.slot));
        pause(s, spacingms);
    }
    pause(s, 200);
}

// Columns of ground-up blocks across the shooter's line to the target, two
// to three voxels ahead of its eye, as high as the eye.
void buildwall(Scene& s)
{
    const float* e = s.shooter.pos;
    float dx = s.target.pos[0] - e[0], dy = s.target.pos[1] - e[1];
    float l = hypotf(dx, dy);
    std::set<std::pair<int, int>> columns;
    for (float t = 2.0f; t <= 3.5f; t += 0.25f)
        for (float side : {-0.1f, 0.0f, 0.1f})
            columns.insert({int(floorf(e[0] + (dx * t - dy * side) / l)), int(floorf(e[1] + (dy * t + dx * side) / l))});
    clientsend(s.shooter.client, msgtool(TOOL_BLOCK));
    for (auto [x, y] : columns)
        for (int z = FLAT_TOP - 1; z >= int(floorf(e[2])); z--) {
            clientsend(s.shooter.client, msgblock(BLOCK_BUILD, x, y, z));
            pause(s, 550); // a build every half second, as the client does
        }
    pause(s, 1300); // long enough that a shot may no longer pass a block just built
}

void teleport(Scene& s)
{
    for (int i = 0; i < 40 && !s.shooter.client.disconnected; i++) {
        s.shooter.pos[0] += i % 2 ? 1.9f : -1.9f;
        clientsend(s.shooter.client, msgfloats(0, s.shooter.pos[0], s.shooter.pos[1], s.shooter.pos[2]));
        pause(s, 17);
    }
}

struct Cheat {
    const char* name;
    const char* kind; // the refusals it must cause, and no others
    std::function<void(Scene&)> act;
};

TEST(FairPlay, EveryCheatIsRefusedUnderItsKindAndRepeatedCheatingKicks)
{
    GameServer game;
    ASSERT_TRUE(startgame(game, "caplimit 3\n"));
    std::vector<TestClient*> all;
    // Spawn spots are random: of several Blue players the closest two make the pair.
    Player blue[6], enemy;
    for (int i = 0; i < 6; i++) {
        std::string source = "127.0.0." + std::to_string(20 + i);
        ASSERT_TRUE(joinplayer(game, blue[i], 0, WEAPON_SMG, "Blue" + std::to_string(i), source.c_str(), all));
    }
    ASSERT_TRUE(joinplayer(game, enemy, 1, WEAPON_SMG, "Green", "127.0.0.30", all));
    int a = 0, b = 1;
    for (int i = 0; i < 6; i++)
        for (int j = i + 1; j < 6; j++)
            if (distance2d(blue[i], blue[j]) < distance2d(blue[a], blue[b]))
                a = i, b = j;
    ASSERT_LT(distance2d(blue[a], blue[b]), 120.0f) << "no two Blue players spawned within a shot's reach";
    Scene scene{game, blue[a], blue[b], enemy, all};
    pause(scene, 700); // the players' recent positions fill

    const Cheat cheats[] = {
        {"rapid fire", "fire rate", [](Scene& s) { hits(s, s.target, 20, 0); }},
        {"endless clip", "rounds",
         [](Scene& s) {
             pause(s, 2000); // a pause as long as a reload
             hits(s, s.target, weaponvalue(WEAPON_SMG, WEAPON_CLIP) + 6, 110);
         }},
        {"hit beyond a shot's reach", "hit beyond reach", [](Scene& s) { hits(s, s.enemy, 3, 200); }},
        {"dig with the gun", "block tool",
         [](Scene& s) {
             int x = int(s.shooter.pos[0]) + 1, y = int(s.shooter.pos[1]);
             clientsend(s.shooter.client, msgblock(BLOCK_REMOVE_COLUMN3, x, y, FLAT_TOP));
             pause(s, 300);
         }},
        {"far dig: a shot at a voxel under the ground", "block reach",
         [](Scene& s) {
             int x = int(s.shooter.pos[0]) + 20, y = int(s.shooter.pos[1]);
             clientsend(s.shooter.client, msgblock(BLOCK_REMOVE_ONE, x, y, FLAT_TOP + 4));
             pause(s, 300);
         }},
        {"hit through a wall", "hit through a wall",
         [](Scene& s) {
             buildwall(s);
             hits(s, s.target, 3, 200);
         }},
        {"teleport", "movement", teleport},
    };
    std::map<std::string, int> before = refusedbykind(game);
    for (const Cheat& cheat : cheats) {
        SCOPED_TRACE(cheat.name);
        cheat.act(scene);
        std::map<std::string, int> after = refusedbykind(game);
        for (const char* kind : KINDS) {
            if (kind == std::string(cheat.kind))
                EXPECT_GT(after[kind], before[kind]) << kind;
            else
                EXPECT_EQ(after[kind], before[kind]) << kind;
        }
        before = after;
    }
    // The teleport kept on until the server had refused enough.
    pause(scene, 500);
    EXPECT_TRUE(scene.shooter.client.disconnected);
    EXPECT_EQ(scene.shooter.client.disconnectdata, uint32_t(DISCONNECT_CHEATING));
    EXPECT_NE(game.process.text.find("too many refused claims"), std::string::npos) << game.process.text;
    EXPECT_EQ(stopgame(game), 0);
}

} // namespace
