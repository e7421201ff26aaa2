// The real client under Xvfb in a game the real bots play: it draws their
// bodies where the server has them, and its map ends as the server's.
//
// A scripted watcher stands beside the client and records what the server
// relays: every player's position (once a second) and look (ten times a
// second, to players within 128 voxels). The client is turned towards a bot
// with xdotool (and walks towards the bots while none is near); right after
// the bot's next position arrives the X screen is taken and compared with
// two offline pictures from the client's camera and its saved map: the world
// alone, and the world with the bot's body placed by the client's own
// drawing code. The screen must show a body of the expected size, height and
// colours where the bot stands, the world around it, and little but the
// world away from the players and the HUD.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "botprocess.h"
#include "client/session/clientstate.h"
#include "client/view/models.h"
#include "client/view/placeplayer.h"
#include "hillsgame.h"
#include "mapfixture.h"
#include "render/kv6.h"
#include "render/render.h"
#include "simulation/player.h"
#include "simulation/weapons.h"
#include "testfiles.h"
#include "world/mapfile.h"
#include "world/voxelmap.h"

namespace {

constexpr int WIDTH = 640, HEIGHT = 480;
const std::string CONFIG = "xres 640\nyres 480\nname Tester\n";
constexpr float TURN_PER_PIXEL = 0.004f; // the client's mouse look while not aiming
constexpr float RUN_SPEED = 8;           // voxels a second, the fastest a player walks
// Bots are looked at from this far: near enough for a body of some size,
// beyond the reach of the client's own held tool.
constexpr float NEAREST = 10, FARTHEST = 50;
// The bot is turned to this far left of the crosshair (radians), clear of the
// crosshair, the name tag below it and the held gun at the bottom right.
constexpr float LOOK_OFFSET = 0.35f;
// The watcher gets the client's look relays within 128 voxels: it joins near
// the client, which walks only as far as keeps it well within reach.
constexpr float WATCHER_PLACED = 70, WATCHER_REACH = 100;

// Low flat land with water over each team's half but for a patch by the
// middle: the server draws spawns, intels and bases until one is dry, so the
// players of a team start near each other.
constexpr int LAND = 62, WATER = 63;
int patchheight(int x, int y)
{
    bool blue = x < 128, green = x >= 384;
    bool patch = y >= 192 && y < 320 && ((x >= 64 && x < 128) || (x >= 384 && x < 448));
    return (blue || green) && !patch ? WATER : LAND;
}

long long nowms()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

// The HUD of a living player holding the gun: the minimap at the top right,
// the crosshair, the held gun at the bottom right, the name of a team mate
// under the crosshair, and chat lines and counts along the bottom. Boxes are
// inclusive and generous.
struct Box {
    int x0, y0, x1, y1;
};
constexpr Box HUD[] = {
    {WIDTH - 140, 0, WIDTH - 1, 140},                                   // the minimap
    {WIDTH / 2 - 20, HEIGHT / 2 - 20, WIDTH / 2 + 20, HEIGHT / 2 + 20}, // the crosshair
    {WIDTH / 2 + 40, HEIGHT / 2 + 60, WIDTH - 1, HEIGHT - 1},           // the held gun
    {WIDTH / 4, HEIGHT * 3 / 4 - 4, WIDTH * 3 / 4, HEIGHT * 3 / 4 + 12}, // a team mate's name
    {0, HEIGHT - 100, WIDTH - 1, HEIGHT - 1},                           // chat lines, counts and health
};

bool inhud(int x, int y)
{
    for (const Box& b : HUD)
        if (x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1)
            return true;
    return false;
}

float horizontal(const std::vector<float>& a, const std::vector<float>& b)
{
    return std::hypot(a[0] - b[0], a[1] - b[1]);
}

// The middle of the column of a player's last spawn; empty before it spawned.
std::vector<float> spawnof(const PlayerLog& p)
{
    if (p.spawncolumn[0] < 0)
        return {};
    return {float(p.spawncolumn[0]) + 0.5f, float(p.spawncolumn[1]) + 0.5f};
}

float yawof(const std::vector<float>& look)
{
    return std::atan2(look[1], look[0]);
}

float wrapped(float angle)
{
    while (angle > float(M_PI))
        angle -= float(2 * M_PI);
    while (angle < -float(M_PI))
        angle += float(2 * M_PI);
    return angle;
}

// The camera of one screenshot and the players in view, for the offline pictures.
struct Scene {
    int self = -1;
    float eye[3];
    float look[3];
    struct Body {
        int slot;
        int team;
        int tool;
        float pos[3];
        float look[3];
        float margin; // voxels it may have moved since its position came
    };
    std::vector<Body> bodies;
};

// Offline drawing with the renderer and the client's own player drawing,
// from the models in the game folder.
class Painter {
public:
    ~Painter()
    {
        if (loaded)
            freemodels();
    }
    int loadfrom(const std::string& dir)
    {
        char cwd[4096];
        if (!getcwd(cwd, sizeof cwd) || chdir(dir.c_str()) != 0)
            return 0;
        loaded = loadmodels() == 0;
        return chdir(cwd) == 0 && loaded;
    }
    // The world from the scene's camera with the map in memory; with the
    // bodies of the slots given (the others are left out).
    Picture paint(const Scene& s, const std::vector<int>& drawn)
    {
        Picture p;
        startofflinepicture(&p, &rays, WIDTH, HEIGHT);
        playersreset();
        client.localplayer = s.self;
        client.now = 0;
        client.clockms = 0;
        playerinit(s.self, TOOL_GUN, 0, 0, 0, 0, "Tester");
        PlayerState& me = players[s.self];
        std::copy(s.eye, s.eye + 3, me.eye);
        std::copy(s.eye, s.eye + 3, me.pos);
        playersetlook(s.self, s.look);
        setview({me.eye[0], me.eye[1], me.eye[2]}, {me.right[0], me.right[1], me.right[2]},
                {me.down[0], me.down[1], me.down[2]}, {me.forward[0], me.forward[1], me.forward[2]}, WIDTH / 2,
                HEIGHT / 2, WIDTH / 2);
        renderview();
        for (const Scene::Body& b : s.bodies) {
            bool wanted = false;
            for (int d : drawn)
                wanted |= d == b.slot;
            if (!wanted)
                continue;
            playerinit(b.slot, b.tool, 0, b.team, 0, 0, "Body");
            PlayerState& q = players[b.slot];
            std::copy(b.pos, b.pos + 3, q.pos);
            std::copy(b.pos, b.pos + 3, q.eye);
            playersetlook(b.slot, b.look);
            placeplayer(b.slot);
        }
        return p;
    }

private:
    bool loaded = false;
    std::vector<uint8_t> rays;
};

// Pixels of a picture inside a box, with a predicate on the pixel index.
struct Blob {
    int count = 0;
    int top = HEIGHT, bottom = -1, left = WIDTH, right = -1;
    double middle[2] = {0, 0};    // mean column and row
    double colour[3] = {0, 0, 0}; // mean red, green, blue
    void add(int x, int y, uint32_t c)
    {
        count++;
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        left = std::min(left, x);
        right = std::max(right, x);
        middle[0] += x;
        middle[1] += y;
        for (int k = 0; k < 3; k++)
            colour[k] += double(c >> (16 - 8 * k) & 255);
    }
    void finish()
    {
        for (double& m : middle)
            m = count ? m / count : 0;
        for (double& c : colour)
            c = count ? c / count : 0;
    }
    int height() const { return bottom >= top ? bottom - top + 1 : 0; }
    std::string text() const
    {
        char t[160];
        snprintf(t, sizeof t, "%d pixels around (%.1f, %.1f), rows %d..%d, columns %d..%d, mean colour %.0f %.0f %.0f",
                 count, middle[0], middle[1], top, bottom, left, right, colour[0], colour[1], colour[2]);
        return t;
    }
};

// The pixels where b differs from a, outside the HUD.
Blob differing(const Picture& a, const Picture& b, Box within, const Picture& colours)
{
    Blob blob;
    for (int y = std::max(within.y0, 0); y <= std::min(within.y1, HEIGHT - 1); y++)
        for (int x = std::max(within.x0, 0); x <= std::min(within.x1, WIDTH - 1); x++)
            if (!inhud(x, y) && a.at(x, y) != b.at(x, y))
                blob.add(x, y, colours.at(x, y));
    blob.finish();
    return blob;
}

Box grown(const Blob& b, int by)
{
    return {b.left - by, b.top - by, b.right + by, b.bottom + by};
}

bool inside(const Box& b, int x, int y)
{
    return x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1;
}

int waitforsave(const std::string& path, int milliseconds)
{
    long long end = nowms() + milliseconds;
    off_t last = -1;
    while (nowms() < end) {
        struct stat st;
        if (stat(path.c_str(), &st) == 0 && st.st_size > 0) {
            if (st.st_size == last)
                return 1;
            last = st.st_size;
        }
        usleep(100000);
    }
    return 0;
}

class ClientSeesBots : public ::testing::Test {
protected:
    std::string dir;
    ServerProcess server;
    XDisplay display;
    ClientProcess game;
    BotProcess bots;
    std::unique_ptr<TestClient> watcher;
    // Players on Green who stand where they spawned: the bots, who take the
    // team with fewer players, then all join Blue and none fires at the client.
    TestClient targets[4];
    GameLog log;
    unsigned release = 0;
    int self = -1; // the client's slot
    Painter painter;

    void SetUp() override
    {
        std::string missing;
        if (!endtoendtoolsready(&missing))
            GTEST_SKIP() << "needs " << missing;
        loadheightmap(patchheight);
        dir = makegamefolder(CONFIG);
        ASSERT_TRUE(startgameserver(server, dir, "bots", 16)) << server.text;
        release = gamerelease(dir);
        ASSERT_TRUE(painter.loadfrom(dir));
        ASSERT_TRUE(startdisplay(display, WIDTH, HEIGHT));
    }
    void TearDown() override
    {
        if (watcher)
            clientclose(*watcher);
        for (TestClient& t : targets)
            clientclose(t);
        serverkill(bots);
        endgame(game, server, display, dir);
    }

    void pump(int milliseconds)
    {
        std::vector<TestClient*> all = {watcher.get()};
        for (TestClient& t : targets) {
            all.push_back(&t);
            t.inbox.clear();
        }
        pumpclients(all, milliseconds);
        readgamelog(*watcher, log);
    }

    int watcherslot() const { return watcher->state.slot; }

    // A fresh watcher, connected; it joins a team later.
    int connectwatcher()
    {
        if (watcher)
            clientclose(*watcher);
        watcher = std::make_unique<TestClient>();
        return clientjoin(*watcher, release);
    }

    // The watcher on Blue within reach of the client's look relays: it joins
    // again, on a new connection, until its spawn is near the client's.
    int watchbeside()
    {
        for (int tries = 0; tries < 10; tries++) {
            if (tries > 0 || log.players[watcherslot()].team >= 0) {
                log.players[watcherslot()] = PlayerLog{}; // the slot is free again
                if (!connectwatcher())
                    return 0;
                log.players[watcherslot()] = PlayerLog{};
            }
            clientsend(*watcher, msgjoin(0, 0, "Watcher"));
            for (int waited = 0; waited < 5000 && !log.players[watcherslot()].alive; waited += 50)
                pump(50);
            if (log.players[watcherslot()].alive && watchernear(WATCHER_PLACED))
                return 1;
        }
        return 0;
    }
    int watchernear(float within = WATCHER_REACH) const
    {
        if (watcherslot() < 0 || self < 0)
            return 0;
        const PlayerLog& w = log.players[watcherslot()];
        const PlayerLog& c = log.players[self];
        if (!w.alive || !c.alive || spawnof(w).empty() || spawnof(c).empty())
            return 0;
        return horizontal(spawnof(w), c.positions.empty() ? spawnof(c) : c.positions.back()) < within;
    }

    // The client stands still, at its spawn or where it stopped walking
    // (two positions in a row the same): its eye is the last position relayed.
    int clientstanding(float eye[3]) const
    {
        const PlayerLog& c = log.players[self];
        if (!c.alive || spawnof(c).empty() || c.positions.empty() || c.look.empty())
            return 0;
        const std::vector<float>& at = c.positions.back();
        size_t n = c.positions.size();
        if (horizontal(at, spawnof(c)) > 0.01f && (n < 2 || c.positions[n - 2] != at))
            return 0;
        std::copy(at.begin(), at.end(), eye);
        return 1;
    }

    // The nearest living bot, -1 for none.
    int nearestbot(const float eye[3], float* distance) const
    {
        int best = -1;
        *distance = 1e9f;
        std::vector<float> e(eye, eye + 3);
        for (int i = 0; i < 32; i++) {
            const PlayerLog& p = log.players[i];
            if (p.name.rfind("Bot", 0) != 0 || !p.alive || p.positions.empty())
                continue;
            float d = horizontal(p.positions.back(), e);
            if (d < *distance) {
                best = i;
                *distance = d;
            }
        }
        return best;
    }

    // A few steps towards the nearest bot while none is near, as long as the
    // watcher stays within reach of the client's look relays.
    void walktowardsbots(const float eye[3])
    {
        float d;
        int bot = nearestbot(eye, &d);
        const PlayerLog& w = log.players[watcherslot()];
        if (bot < 0 || spawnof(w).empty() || horizontal(spawnof(w), {eye[0], eye[1]}) > WATCHER_REACH - 15)
            return;
        const std::vector<float> at = log.players[bot].positions.back();
        if (!turnto(std::atan2(at[1] - eye[1], at[0] - eye[0])))
            return;
        xdotool(display, "keydown w");
        pump(1500);
        xdotool(display, "keyup w");
    }

    // Turns the client until its relayed look is within a little of yaw.
    int turnto(float yaw)
    {
        for (int tries = 0; tries < 5; tries++) {
            float error = wrapped(yaw - yawof(log.players[self].look));
            if (std::fabs(error) < 0.05f)
                return 1;
            int dx = int(std::lround(error / TURN_PER_PIXEL));
            if (!xdotool(display, "mousemove_relative -- " + std::to_string(dx) + " 0"))
                return 0;
            pump(400); // four look relays
        }
        return 0;
    }

    // The client's map as F1 saves it, loaded into memory.
    std::vector<uint8_t> saveclientmap()
    {
        std::string path = dir + "/vxl/lastsav.vxl";
        unlink(path.c_str());
        if (!xdotool(display, "key F1") || !waitforsave(path, 10000))
            return {};
        return readfile(path);
    }
};

// One look at a bot: what the screen showed where it stands and elsewhere.
struct Sighting {
    int meaningful = 0; // the bot's body shows clear of the HUD and the other players
    Blob expected, seen, near, stray;
    int reach = 0; // pixels the body may be off from where it is expected
    int bodies = 1; // the bot's and those in front of or behind it
    int freepixels = 0;
    std::string text;
};

int boxesmeet(const Box& a, const Box& b)
{
    return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

// A body drawn offline where the watcher last had it, how far from there
// on the screen the client may draw it (it may have moved since), and the
// box its drawing must lie in.
struct Expected {
    Blob blob;
    int reach = 0;
    Box box = {-1, -1, -1, -1};
};

std::vector<Expected> expectbodies(Painter& painter, const Scene& scene, const Picture& world)
{
    std::vector<Expected> bodies;
    for (const Scene::Body& b : scene.bodies) {
        Picture with = painter.paint(scene, {b.slot});
        Expected e;
        e.blob = differing(world, with, {0, 0, WIDTH - 1, HEIGHT - 1}, with);
        float d = std::hypot(b.pos[0] - scene.eye[0], b.pos[1] - scene.eye[1]);
        e.reach = int(std::ceil(b.margin * float(WIDTH / 2) / std::max(d - b.margin, 1.0f)));
        if (e.blob.count)
            e.box = grown(e.blob, e.reach + 4);
        bodies.push_back(e);
    }
    return bodies;
}

// The look at the first body of the scene, with the bodies whose boxes meet
// its box (bots walking one behind the other): their pixels on the screen
// where they may be, the pixels that differ around that (a body drawn off
// its place shows there), and those that differ elsewhere, away from every
// body.
Sighting lookat(Painter& painter, const Scene& scene, const Picture& shot)
{
    Sighting s;
    Picture world = painter.paint(scene, {});
    std::vector<Expected> bodies = expectbodies(painter, scene, world);
    Expected target = bodies[0];
    std::vector<int> group = {scene.bodies[0].slot};
    for (size_t i = 1; i < bodies.size(); i++) {
        const Box& b = bodies[i].box;
        if (!bodies[i].blob.count || !boxesmeet(b, bodies[0].box))
            continue;
        group.push_back(scene.bodies[i].slot);
        target.reach = std::max(target.reach, bodies[i].reach);
        target.box = {std::min(target.box.x0, b.x0), std::min(target.box.y0, b.y0), std::max(target.box.x1, b.x1),
                      std::max(target.box.y1, b.y1)};
    }
    if (group.size() > 1) {
        Picture with = painter.paint(scene, group);
        target.blob = differing(world, with, {0, 0, WIDTH - 1, HEIGHT - 1}, with);
    }
    s.expected = target.blob;
    s.reach = target.reach;
    s.bodies = int(group.size());
    int side = std::max(target.box.x1 - target.box.x0, target.box.y1 - target.box.y0);
    Box around = {target.box.x0 - side, target.box.y0 - side, target.box.x1 + side, target.box.y1 + side};
    s.meaningful = s.expected.count >= 120;
    s.seen = differing(world, shot, target.box, shot);
    for (int y = 0; y < HEIGHT; y++)
        for (int x = 0; x < WIDTH; x++) {
            if (inhud(x, y))
                continue;
            bool body = false;
            body |= inside(target.box, x, y);
            for (const Expected& b : bodies)
                body |= inside(b.box, x, y);
            if (body)
                continue;
            s.freepixels++;
            if (shot.at(x, y) == world.at(x, y))
                continue;
            if (inside(around, x, y))
                s.near.add(x, y, shot.at(x, y));
            else
                s.stray.add(x, y, shot.at(x, y));
        }
    s.near.finish();
    s.stray.finish();
    s.text = "expected " + std::to_string(s.bodies) + ": " + s.expected.text() + ", within " + std::to_string(s.reach) + " pixels\nseen     " +
             s.seen.text() + "\naround   " + s.near.text() + "\nelsewhere " + s.stray.text() + " of " +
             std::to_string(s.freepixels);
    return s;
}

// The body seen is the one expected: about as many pixels, around the same
// middle, as tall, in about the same colours, with the world around it; and
// the rest of the view is the world.
int agrees(const Sighting& s)
{
    const Blob &e = s.expected, &b = s.seen;
    if (b.count < e.count / 2 || b.count > e.count * 2)
        return 0;
    for (int k = 0; k < 2; k++)
        if (std::fabs(b.middle[k] - e.middle[k]) > s.reach + 2)
            return 0;
    if (std::abs(b.height() - e.height()) > e.height() / 4 + 2)
        return 0;
    for (int k = 0; k < 3; k++)
        if (std::fabs(b.colour[k] - e.colour[k]) > 24)
            return 0;
    // Far players, intels, bases and bodies show elsewhere, but little of the
    // world may differ: the camera is the client's.
    return s.near.count <= e.count / 4 && s.stray.count <= s.freepixels / 50;
}

} // namespace

TEST_F(ClientSeesBots, TheClientDrawsTheBotsWhereTheyPlayAndEndsWithTheServersMap)
{
    // The watcher is connected before the client joins, so that it hears of
    // the client's spawn.
    ASSERT_TRUE(connectwatcher());
    ASSERT_TRUE(startclient(game, dir, display, {LOCAL_SERVER_ENTRY}));
    // The watcher is served while the client starts, or the server lets it go.
    Picture menu;
    bool drawn = false;
    for (int waited = 0; waited < 20000 && !drawn; waited += 300) {
        drawn = waitfordrawn(display, HEIGHT / 2, HEIGHT - 1, 200, &menu);
        pump(100);
    }
    ASSERT_TRUE(drawn) << game.text;
    ASSERT_TRUE(xdotool(display, "search --sync --name Brickfray windowfocus"));
    // Blue, then the rifle: a key is pressed again while the menus are not up
    // yet or the join is on its way.
    for (int presses = 0; presses < 20 && self < 0; presses++) {
        ASSERT_TRUE(xdotool(display, "key 1"));
        for (int waited = 0; waited < 700 && self < 0; waited += 50) {
            pump(50);
            for (int i = 0; i < 32; i++)
                if (log.players[i].name == "Tester")
                    self = i;
        }
    }
    ASSERT_GE(self, 0) << game.text;
    ASSERT_TRUE(xdotool(display, "key 4")); // the gun, should a late key have taken the spade
    ASSERT_TRUE(watchbeside());
    // The targets download the map side by side, every connection served.
    for (TestClient& t : targets)
        ASSERT_TRUE(clientbegin(t, release));
    auto joined = [&] {
        for (const TestClient& t : targets)
            if (!t.joined)
                return false;
        return true;
    };
    for (int waited = 0; waited < 20000 && !joined(); waited += 50)
        pump(50);
    ASSERT_TRUE(joined());
    for (TestClient& t : targets)
        clientsend(t, msgjoin(1, 0, "Target"));
    // Blue has two players and Green four: the three bots take Blue.
    ASSERT_TRUE(startbots(bots, dir, server, {"--count", "3", "--skill", "0", "--seed", "7"}));

    std::vector<Sighting> sightings;
    struct {
        int watcherfar, clientaway, nobotnear, turnfailed, nonews, viewchanged, hidden;
    } skipped = {};
    int agreed = 0;
    bool helpputaway = false;
    long long nextwalk = 0;
    long long deadline = nowms() + 45000;
    while (nowms() < deadline && !agreed && sightings.size() < 3) {
        pump(100);
        if (!watchernear() && log.players[self].alive && !watchbeside()) {
            skipped.watcherfar++;
            continue;
        }
        float eye[3];
        if (!clientstanding(eye)) {
            skipped.clientaway++;
            continue;
        }
        float distance;
        int bot = nearestbot(eye, &distance);
        if (bot < 0 || distance < NEAREST || distance > FARTHEST) {
            skipped.nobotnear++;
            if (bot >= 0 && distance > FARTHEST + 10 && nowms() > nextwalk) {
                walktowardsbots(eye);
                nextwalk = nowms() + 5000; // and looks out while it stands
            }
            continue;
        }
        std::vector<float> at = log.players[bot].positions.back();
        float towards = std::atan2(at[1] - eye[1], at[0] - eye[0]);
        // The controls shown after the first spawn cover the middle of the
        // screen: a tap of the help key puts them away. Only once: the key
        // held shows them, and a client that sees the press a frame before
        // the release (a busy machine) would show them in the next shot.
        if (!helpputaway)
            helpputaway = xdotool(display, "key h");
        if (!turnto(towards + LOOK_OFFSET)) {
            skipped.turnfailed++;
            continue;
        }
        // Right after the bot's next position, the screen.
        size_t known[32];
        for (int i = 0; i < 32; i++)
            known[i] = log.players[i].positions.size();
        for (int waited = 0; waited < 1500 && log.players[bot].positions.size() == known[bot]; waited += 10)
            pump(10);
        if (log.players[bot].positions.size() == known[bot]) {
            skipped.nonews++;
            continue;
        }
        long long arrived = nowms();
        pump(30); // the client's next frame shows it there
        Picture shot;
        ASSERT_TRUE(screenshot(display, &shot));
        long long taken = nowms();
        std::vector<float> look = log.players[self].look;
        pump(250);
        if (log.players[self].look != look || !clientstanding(eye)) {
            skipped.viewchanged++;
            continue; // the view changed under the shot
        }
        std::vector<uint8_t> saved = saveclientmap();
        ASSERT_FALSE(saved.empty()) << game.text;
        MapProblem problem;
        ASSERT_EQ(mapplace(saved.data(), saved.size(), &problem), 1) << problem.text;
        mapload();

        Scene scene;
        scene.self = self;
        std::copy(eye, eye + 3, scene.eye);
        std::copy(look.begin(), look.end(), scene.look);
        auto addbody = [&](int slot, const std::vector<float>& pos, float margin) {
            const PlayerLog& p = log.players[slot];
            Scene::Body b{slot, p.team, p.tool, {pos[0], pos[1], pos[2]}, {1, 0, 0}, margin};
            if (!p.look.empty())
                std::copy(p.look.begin(), p.look.end(), b.look);
            scene.bodies.push_back(b);
        };
        // Every player's position of the second comes in the same tick.
        float moved = RUN_SPEED * float(taken - arrived + 20) / 1000;
        addbody(bot, log.players[bot].positions[known[bot]], moved);
        for (int i = 0; i < 32; i++) {
            const PlayerLog& p = log.players[i];
            if (i == bot || i == self || !p.alive)
                continue;
            if (i == watcherslot() && !spawnof(p).empty())
                addbody(i, {spawnof(p)[0], spawnof(p)[1], eye[2]}, 1);
            else if (!p.positions.empty())
                addbody(i, p.positions.size() > known[i] ? p.positions[known[i]] : p.positions.back(),
                        p.positions.size() > known[i] ? moved : RUN_SPEED * 1.5f);
        }
        Sighting s = lookat(painter, scene, shot);
        if (!s.meaningful) {
            skipped.hidden++;
            continue;
        }
        s.text = log.players[bot].name + " at " + std::to_string(std::hypot(at[0] - eye[0], at[1] - eye[1])) +
                 " voxels, shot " + std::to_string(taken - arrived) + " ms after its position\n" + s.text;
        agreed = agrees(s);
        if (!agreed) { // to look at
            std::string base = dir + "/../clientseesbots-" + std::to_string(sightings.size());
            saveppm(shot, base + "-shot.ppm");
            saveppm(painter.paint(scene, {}), base + "-world.ppm");
            saveppm(painter.paint(scene, {bot}), base + "-expected.ppm");
            s.text += "\npictures " + base + "-shot.ppm, -world.ppm, -expected.ppm";
        }
        sightings.push_back(s);
    }
    std::string report;
    for (const Sighting& s : sightings)
        report += s.text + "\n";
    char why[200];
    snprintf(why, sizeof why,
             "rounds without a look: watcher away %d, client away %d, no bot near %d, turn failed %d, no news %d, "
             "view changed %d, bot hidden %d\n",
             skipped.watcherfar, skipped.clientaway, skipped.nobotnear, skipped.turnfailed, skipped.nonews,
             skipped.viewchanged, skipped.hidden);
    std::string players;
    for (int i = 0; i < 32; i++) {
        const PlayerLog& p = log.players[i];
        if (p.name.empty())
            continue;
        char line[160];
        const std::vector<float> at = p.positions.empty() ? spawnof(p) : p.positions.back();
        snprintf(line, sizeof line, "slot %d %s, team %d, %s, at %.1f %.1f\n", i, p.name.c_str(), p.team,
                 p.alive ? "alive" : "dead", at.empty() ? -1.0f : at[0], at.empty() ? -1.0f : at[1]);
        players += line;
    }
    ASSERT_TRUE(agreed) << "no bot seen as expected in " << sightings.size() << " looks\n"
                        << report << why << players << (watcher->disconnected ? "the watcher lost the server\n" : "")
                        << bots.text;
    std::printf("%s", report.c_str());

    // The bots stop, let every edit settle and leave; the client's map is then
    // the one a client joining now downloads.
    signalbots(bots, SIGUSR2);
    ASSERT_TRUE(serverwaitexit(bots, 30000)) << bots.text;
    EXPECT_EQ(bots.status, 0) << bots.text;
    std::vector<uint8_t> held = saveclientmap();
    ASSERT_FALSE(held.empty()) << game.text;
    std::vector<uint8_t> served = freshmap(release);
    ASSERT_FALSE(served.empty());
    EXPECT_EQ(worlddifference(held, served), "") << "the client's world differs from the server's";

    ASSERT_TRUE(xdotool(display, "key Escape"));
    ASSERT_TRUE(serverwaitexit(game, 10000)) << game.text;
    EXPECT_EQ(game.status, 0) << game.text;
}
