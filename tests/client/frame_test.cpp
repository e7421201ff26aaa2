// clientframe in process on SDL's dummy video driver: the frame gate, the
// network drain, the intel turning and the falling chunks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "client/frame.h"
#include "client/play/keys.h"
#include "client/session/clientstate.h"
#include "client/session/connection.h"
#include "client/session/session.h"
#include "client/view/effects.h"
#include "client/view/models.h"
#include "client/view/view.h"
#include "gamefiles.h"
#include "mapfixture.h"
#include "net/connection.h"
#include "net/messages.h"
#include "platform/clock.h"
#include "platform/fatal.h"
#include "platform/input.h"
#include "platform/sound.h"
#include "platform/window.h"
#include "render/render.h"
#include "simulation/player.h"
#include "simulation/weapons.h"
#include "world/edit.h"
#include "world/voxelmap.h"

namespace {

constexpr int WIDTH = 320, HEIGHT = 240;
constexpr int GROUND = 40;
constexpr int ME = 3;

std::vector<std::string> heard;

void recordsound(const char* name, int, const float*)
{
    heard.push_back(name);
}

// A server host on loopback with the client's host connected to it.
struct LoopbackServer {
    NetHost server{};
    NetPeer* peer = nullptr; // the client as the server sees it
    ~LoopbackServer()
    {
        if (server.host)
            nethostdestroy(&server);
    }
};

constexpr uint32_t LOOPBACK = 16777343; // 127.0.0.1 in network order

int connectloopback(LoopbackServer& s)
{
    if (nethostbind(&s.server, "127.0.0.1", 0, 1) != 0 || nethostcreate(&clienthost, nullptr, 1) != 0)
        return 0;
    clienthost.peer = netconnect(&clienthost, LOOPBACK, nethostport(&s.server), 0);
    bool clientup = false;
    for (int i = 0; i < 200 && (!clientup || !s.peer); i++) {
        NetEvent e;
        if (netservice(&clienthost, &e, 5) > 0 && e.type == NET_EVENT_CONNECT)
            clientup = true;
        if (netservice(&s.server, &e, 5) > 0 && e.type == NET_EVENT_CONNECT)
            s.peer = e.peer;
    }
    return clientup && s.peer;
}

// Serves the server's side of the link: acknowledgements, nothing else.
void serve(LoopbackServer& s)
{
    NetEvent e;
    while (netservice(&s.server, &e, 0) > 0)
        if (e.type == NET_EVENT_RECEIVE)
            neteventdone(&e);
}

// Sends a server text to the client and waits until it has reached its socket.
void sendservertext(LoopbackServer& s, const char* text)
{
    ChatMessage m{CHAT_SERVER, -1, {}};
    snprintf(m.text, sizeof m.text, "%s", text);
    uint8_t out[MESSAGE_MAX_BYTES];
    sendreliable(s.peer, out, encodeserverchat(m, out));
    netflush(&s.server);
    sleepms(20);
}

class Frame : public ::testing::Test {
protected:
    ScratchFolder folder;
    std::vector<uint8_t> rays;

    void SetUp() override
    {
        ASSERT_EQ(netstartup(), 0);
        writemodels(folder.path, standardmodels());
        objectsreset();
        clientstatereset();
        renderinit();
        setfacedarkening();
        ASSERT_EQ(loadmodels(), 0);
        xres = WIDTH;
        yres = HEIGHT;
        rays.resize(raybufferbytes(WIDTH, HEIGHT));
        setraybuffer(rays.data(), rays.size());
        ASSERT_EQ(initvideo(WIDTH, HEIGHT), 1);
        ASSERT_EQ(initinput(), 1);
        loadflatmap(GROUND);
        playersreset();
        playerinit(ME, TOOL_GUN, WEAPON_SEMI, 0, 0, 0x7F7F7F, "Me");
        playerspawn(ME, 100, 200);
        client.localplayer = ME;
        client.joining = 0;
        heard.clear();
        setsoundobserver(recordsound);
    }
    void TearDown() override
    {
        setsoundobserver(nullptr);
        shutdowninput();
        shutdownvideo();
        freemodels();
        if (clienthost.host)
            nethostdestroy(&clienthost);
    }

    // Makes the next clientframe due (d seconds after the last one).
    static void framedue(float d = 0.02f)
    {
        client.lastframe = clockseconds() - d;
    }
};

TEST_F(Frame, TwoFramesLessThanASixtiethApartChangeNothing)
{
    LoopbackServer s;
    ASSERT_TRUE(connectloopback(s));
    framedue();
    clientframe();
    sendservertext(s, "Votecast Over");

    client.lastframe = clockseconds(); // the last frame ran just now
    std::vector<uint8_t> before(sizeof client + sizeof players);
    memcpy(before.data(), &client, sizeof client);
    memcpy(before.data() + sizeof client, players, sizeof players);
    int64_t start = clockcounter();
    clientframe();
    int64_t took = clockcounter() - start;
    std::vector<uint8_t> after(sizeof client + sizeof players);
    memcpy(after.data(), &client, sizeof client);
    memcpy(after.data() + sizeof client, players, sizeof players);
    EXPECT_TRUE(before == after);
    EXPECT_GE(took, 1000000); // it slept a millisecond
    EXPECT_STREQ(client.chatlines[0].text, ""); // the message still waits

    framedue();
    clientframe();
    EXPECT_STREQ(client.chatlines[0].text, "Votecast Over");
    EXPECT_NEAR(client.dt, 0.02f, 0.01f);
    EXPECT_EQ(client.clockms, int(client.now * 1000));
}

TEST_F(Frame, TheFirstFrameAlwaysRuns)
{
    clockreset();
    client.lastframe = -1;
    clientframe();
    EXPECT_GE(client.dt, 1.0f);
    EXPECT_EQ(client.lastframe, client.now);
}

void printappliedline()
{
    fprintf(stderr, "applied: %s\n", client.chatlines[0].text);
}

// The server's last text arrives before its disconnect: the client takes the
// text in, then stops with the disconnect message.
TEST_F(Frame, ADisconnectAfterDataAppliesTheDataThenStops)
{
    LoopbackServer s;
    ASSERT_TRUE(connectloopback(s));
    sendservertext(s, "Need 2 more votes");
    setshutdownhook(printappliedline);
    auto play = [&] {
        for (int i = 0; i < 500; i++) {
            serve(s);
            if (i == 3) {
                netdisconnect(s.peer);
                netflush(&s.server);
            }
            framedue();
            clientframe();
            // As the client program does: an ended session stops it with its text.
            if (session.state == SESSION_ENDED)
                fatalerror(session.endtext);
            sleepms(2);
        }
    };
    EXPECT_EXIT(play(), ::testing::ExitedWithCode(0),
                "Server disconnect or kick: also check latest game version.*applied: Need 2 more votes");
}

TEST_F(Frame, TheIntelsTurnOneRadianASecond)
{
    framedue(0.25f);
    clientframe();
    for (int i : {OBJECT_BLUE_INTEL, OBJECT_GREEN_INTEL}) {
        const ModelInstance& m = client.objects[i].place;
        float angle = atan2f(m.xaxis.y, m.xaxis.x);
        EXPECT_NEAR(std::fabs(angle), client.dt, 1e-3) << i;
        EXPECT_NEAR(std::hypot(m.xaxis.x, m.xaxis.y), 0.2f, 1e-5) << i;
        EXPECT_FLOAT_EQ(m.zaxis.z, 0.2f) << i;
    }
    const ModelInstance& base = client.objects[OBJECT_BLUE_BASE].place;
    EXPECT_FLOAT_EQ(base.xaxis.x, 0.3f); // the bases stand still
}

TEST_F(Frame, TheObjectMovedIntoARemovedRecordWaitsForTheNextFrame)
{
    // Objects 4..9 are tracers in flight; object 5's flight is over.
    for (int i = FIXED_OBJECTS; i <= 9; i++) {
        WorldObject& o = client.objects[i];
        o = WorldObject{};
        o.kind = KIND_TRACER;
        o.place.pos = {100, float(100 + i), 20};
        o.vel = {0.01f, 0, 0};
        o.timer = i == 5 ? 0 : 100;
    }
    client.objectcount = 10;
    framedue();
    clientframe();
    ASSERT_EQ(client.objectcount, 9);
    EXPECT_FLOAT_EQ(client.objects[5].place.pos.y, 109); // the old object 9, not moved yet
    EXPECT_FLOAT_EQ(client.objects[5].place.pos.x, 100);
    for (int i : {4, 6, 7, 8})
        EXPECT_GT(client.objects[i].place.pos.x, 100) << i;
    framedue();
    clientframe();
    EXPECT_GT(client.objects[5].place.pos.x, 100);
}

// A pillar on the ground whose foot is then cut: its upper part floats.
void cutpillar(int x, int y)
{
    buildbox(x, y, GROUND - 6, x, y, GROUND - 1);
    mapremoveone(x, y, GROUND - 1);
}

TEST_F(Frame, AFloatingChunkFallsAsAnObject)
{
    cutpillar(120, 200);
    ASSERT_TRUE(mapsolidraw(120, 200, GROUND - 3));
    framedue();
    clientframe();
    ASSERT_EQ(client.objectcount, FIXED_OBJECTS + 1);
    const WorldObject& o = client.objects[FIXED_OBJECTS];
    EXPECT_EQ(o.kind, KIND_CHUNK);
    EXPECT_FLOAT_EQ(o.timer, client.now + 5);
    ASSERT_NE(o.place.model, nullptr);
    EXPECT_EQ(o.place.model->zsize, 5);
    for (int z = GROUND - 6; z <= GROUND - 2; z++)
        EXPECT_FALSE(mapsolidraw(120, 200, z)) << z;
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "wav/debris.wav"), 1);
}

TEST_F(Frame, AChunkFoundWhileTheObjectTableIsFullStaysInTheMap)
{
    // Fill the table with resting grenades that will not go off.
    for (int i = FIXED_OBJECTS; i < MAX_OBJECTS; i++) {
        WorldObject& o = client.objects[i];
        o = WorldObject{};
        o.kind = 0;
        o.timer = 1e9f;
        o.place.pos = {float(200 + i % 64), float(300 + i / 64), float(GROUND) - 0.5f};
    }
    client.objectcount = MAX_OBJECTS;
    cutpillar(120, 200);
    framedue();
    clientframe();
    EXPECT_EQ(client.objectcount, MAX_OBJECTS);
    EXPECT_TRUE(mapsolidraw(120, 200, GROUND - 3));
    client.objectcount = FIXED_OBJECTS; // room again: the chunk was met once and stays
    framedue();
    clientframe();
    EXPECT_EQ(client.objectcount, FIXED_OBJECTS);
    EXPECT_TRUE(mapsolidraw(120, 200, GROUND - 3));
}

} // namespace

// A server may put the local player up to 64 voxels outside the map; the
// camera stays inside it, so each such frame is drawn anew rather than left
// as the last picture with the HUD over it.
TEST_F(Frame, APositionOutsideTheMapStillDrawsTheWorld)
{
    LoopbackServer s;
    ASSERT_TRUE(connectloopback(s));
    const struct {
        float x, y, z;
    } outside[] = {{-60, 200, 30}, {570, 200, 30}, {100, -63, 20}, {100, 575, 20}, {100, 200, 120}};
    constexpr uint32_t POISON = 0x00FF00FF;
    for (const auto& at : outside) {
        SCOPED_TRACE(testing::Message() << at.x << ", " << at.y << ", " << at.z);
        uint8_t* pixels;
        int pitch;
        ASSERT_EQ(lockframe(&pixels, &pitch), 1);
        for (int y = 0; y < HEIGHT; y++)
            for (int x = 0; x < WIDTH; x++)
                reinterpret_cast<uint32_t*>(pixels + y * pitch)[x] = POISON;
        unlockframe();

        uint8_t out[MESSAGE_MAX_BYTES];
        sendreliable(s.peer, out, encodeposition(VectorMessage{ME, {at.x, at.y, at.z}}, out));
        netflush(&s.server);
        sleepms(20);
        framedue();
        clientframe();
        ASSERT_EQ(players[ME].pos[0], at.x) << "the position was taken";

        ASSERT_EQ(lockframe(&pixels, &pitch), 1);
        int poisoned = 0;
        for (int y = 0; y < HEIGHT; y++)
            for (int x = 0; x < WIDTH; x++)
                poisoned += reinterpret_cast<uint32_t*>(pixels + y * pitch)[x] == POISON;
        unlockframe();
        EXPECT_EQ(poisoned, 0) << "pixels left from before the frame";
    }
}

int sentcount;

void countsend(const uint8_t*, size_t, int)
{
    sentcount++;
}

// Without a local player the frame is seen from the free camera: the world
// as the renderer draws it from there, and no action of the held keys and
// buttons reaches the server.
TEST_F(Frame, WithoutALocalPlayerTheFreeCameraSeesTheWorldAndNothingIsSent)
{
    client.localplayer = -1;
    freecamera = playercamera(players[ME]);
    players[ME].connected = 0; // nobody else in view: the picture is the world's alone
    freecamera.pos = {300, 150, GROUND - 12.0f};
    sentcount = 0;
    setsendobserver(countsend);
    KeyLatch[KEY_W] = KeyLatch[KEY_SPACE] = KeyLatch[KEY_3] = 3;
    KeyDown[KEY_W] = KeyDown[KEY_SPACE] = KeyDown[KEY_3] = 1;
    MouseLatch[MOUSE_LEFT] = 3;
    mousebuttons = 1;
    framedue();
    clientframe();
    setsendobserver(nullptr);
    EXPECT_EQ(sentcount, 0);

    uint8_t* pixels;
    int pitch;
    ASSERT_EQ(lockframe(&pixels, &pitch), 1);
    std::vector<uint32_t> drawn(size_t(WIDTH) * HEIGHT);
    for (int y = 0; y < HEIGHT; y++)
        memcpy(&drawn[size_t(y) * WIDTH], pixels + y * pitch, WIDTH * 4);
    // The renderer's own picture from the same camera, in the same buffer.
    voxsetframebuffer(pitch, pixels);
    setcamera(freecamera, 0);
    renderview();
    int differ = 0;
    for (int y = 0; y < HEIGHT; y++)
        for (int x = 0; x < WIDTH; x++)
            differ += reinterpret_cast<uint32_t*>(pixels + y * pitch)[x] != drawn[size_t(y) * WIDTH + x];
    unlockframe();
    EXPECT_EQ(differ, 0);
}
