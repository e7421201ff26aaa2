#include "playfixture.h"

#include <cmath>
#include <cstring>
#include <unistd.h>

#include "client/hud/hudpalette.h"
#include "client/play/bindings.h"
#include "client/play/playerupdate.h"
#include "client/session/connection.h"
#include "client/view/models.h"
#include "mapfixture.h"
#include "platform/input.h"
#include "platform/sound.h"
#include "world/damage.h"
#include "world/voxelmap.h"

namespace {

std::vector<SentMessage> sentlog;
std::vector<PlayedSound> soundlog;

void recordsend(const uint8_t* bytes, size_t length, int reliable)
{
    // The bytes are copied, so a logged message outlives the sender's buffer.
    sentlog.push_back(SentMessage{std::vector<uint8_t>(bytes, bytes + length), reliable});
}

void recordsound(const char* name, int volumeoffset, const float* position)
{
    // A null position means a flat sound and leaves the point at zero.
    PlayedSound s{name, volumeoffset, position != nullptr, {0, 0, 0}};
    if (position)
        std::memcpy(s.at, position, sizeof s.at);
    soundlog.push_back(s);
}

} // namespace

void PlayFixture::SetUp()
{
    loadflatmap(GROUND_TOP);
    clientstatereset();
    playersreset();
    damagereset();
    std::memset(KeyLatch, 0, sizeof KeyLatch);
    std::memset(KeyDown, 0, sizeof KeyDown);
    std::memset(MouseLatch, 0, sizeof MouseLatch);
    mousebuttons = mousedx = mousedy = mousewheel = 0;
    resetbindings();
    setlooksensitivity(100);
    sentlog.clear();
    soundlog.clear();
    setsendobserver(recordsend);
    setsoundobserver(recordsound);
    settime(10);
    buildpalette();
    client.localplayer = LOCAL;
    // Periodic position and orientation messages only where a test asks.
    client.nextposition = client.nextorientation = 1e9f;
    client.objectcount = FIXED_OBJECTS;
    addplayer(LOCAL, 0, 100, 100);
    client.tool = me().tool;
    client.chosencolour = me().buildcolor;
}

void PlayFixture::TearDown()
{
    setsendobserver(nullptr);
    setsoundobserver(nullptr);
}

void PlayFixture::settime(float now, float dt)
{
    client.now = now;
    client.dt = dt;
    client.clockms = int(now * 1000);
}

void PlayFixture::nextframe()
{
    settime(client.now + 1.0f / 60);
}

PlayerState& PlayFixture::addplayer(int slot, int team, int x, int y)
{
    playerinit(slot, 3, 0, team, 0, 0x7F7F7F, slot == LOCAL ? "me" : "other");
    playerspawn(slot, x, y);
    PlayerState& p = players[slot];
    look(p, 1, 0, 0);
    // Marked in range by hand, since updateplayers passes over a remote player that is not.
    p.inrange = 1;
    return p;
}

void PlayFixture::look(PlayerState& p, float fx, float fy, float fz)
{
    float l = std::sqrt(fx * fx + fy * fy + fz * fz);
    float f[3] = {fx / l, fy / l, fz / l};
    float h = std::sqrt(f[0] * f[0] + f[1] * f[1]);
    // Looking straight up or down leaves no horizontal part, so right falls back to +x instead of
    // dividing by zero. Facing +x gives right = +y and down = +z. The direction may have any
    // length except zero.
    float r[3] = {h > 0 ? -f[1] / h : 1, h > 0 ? f[0] / h : 0, 0};
    // down = forward x right keeps the frame right-handed with z down.
    float d[3] = {f[1] * r[2] - f[2] * r[1], f[2] * r[0] - f[0] * r[2], f[0] * r[1] - f[1] * r[0]};
    for (int a = 0; a < 3; a++) {
        p.forward[a] = f[a];
        p.right[a] = r[a];
        p.down[a] = d[a];
    }
}

void PlayFixture::press(int key)
{
    KeyDown[key] = 1;
    KeyLatch[key] = 3;
}

void PlayFixture::release(int key)
{
    KeyDown[key] = 0;
    // Clears only the low bit, so 3 becomes 2 and a press that has not been handled yet still
    // leaves its trace.
    KeyLatch[key] &= uint8_t(~1);
}

void PlayFixture::click(int button)
{
    // The same latch that hold followed by letgo would leave: pressed and already up again.
    MouseLatch[button] = 2;
}

void PlayFixture::hold(int button)
{
    mousebuttons |= 1 << button;
    MouseLatch[button] = 3;
}

void PlayFixture::letgo(int button)
{
    mousebuttons &= ~(1 << button);
    MouseLatch[button] &= uint8_t(~1);
}

std::vector<SentMessage>& PlayFixture::sent()
{
    return sentlog;
}

std::vector<PlayedSound>& PlayFixture::sounds()
{
    return soundlog;
}

std::vector<SentMessage> PlayFixture::sentof(int id)
{
    std::vector<SentMessage> out;
    // The id sits in the low four bits of the first byte, so empty messages are passed over before
    // it is read.
    for (const SentMessage& m : sentlog)
        if (!m.bytes.empty() && (m.bytes[0] & 15) == id)
            out.push_back(m);
    return out;
}

int PlayFixture::soundcount(const std::string& name)
{
    int n = 0;
    for (const PlayedSound& s : soundlog)
        n += s.name == name;
    return n;
}

void GameModelFixture::SetUp()
{
    PlayFixture::SetUp();
    // A test may call SetUp again for its next case, so models from the earlier call are released
    // first.
    if (loaded)
        freemodels();
    loaded = false;
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // The models are found by relative path, so the working directory changes for the load and is
    // restored on both ways out.
    if (chdir(GAME_DIR) != 0 || access("kv6/PLAYERTORSO.kv6", R_OK) != 0 || access("kv6/TRACER.kv6", R_OK) != 0) {
        ASSERT_EQ(chdir(cwd), 0);
        GTEST_SKIP() << "the game's models are not baked in " << GAME_DIR;
    }
    loadmodels();
    ASSERT_EQ(chdir(cwd), 0);
    loaded = true;
    client.objectcount = FIXED_OBJECTS;
}

void GameModelFixture::TearDown()
{
    if (loaded)
        freemodels();
    loaded = false;
    PlayFixture::TearDown();
}
