// What the busiest honest player sends: ten simulated seconds of firing the
// submachine gun into a wall while strafing, jumping and sweeping the aim, with the
// periodic position and look messages on. The server's message budget must
// stay well above it.
#include <algorithm>
#include <cstdio>

#include "client/play/control.h"
#include "client/play/keys.h"
#include "client/play/playerupdate.h"
#include "mapfixture.h"
#include "net/protocol.h"
#include "platform/input.h"
#include "playfixture.h"
#include "simulation/weapons.h"

namespace {

using SendRate = PlayFixture;

TEST_F(SendRate, TheBusiestHonestPlayerStaysFarBelowTheServersBudget)
{
    buildbox(104, 90, GROUND_TOP - 8, 104, 110, GROUND_TOP - 1);
    me().weapon = WEAPON_SMG;
    client.tool = me().tool = TOOL_GUN;
    client.toolreadyat = 0;
    client.nextposition = client.now + 1.0f;
    client.nextorientation = client.now + 0.1f;
    constexpr int FRAMES = 600;
    std::vector<int> perframe(FRAMES);
    const int strafe[2] = {KEY_A, KEY_D};
    hold(MOUSE_LEFT);
    for (int f = 0; f < FRAMES; f++) {
        size_t before = sent().size();
        nextframe();
        // Key changes as fast as fingers go: a strafe switch every 0.1 s, a
        // jump every half second, always turning a little.
        if (f % 6 == 0) {
            release(strafe[(f / 6 + 1) % 2]);
            press(strafe[(f / 6) % 2]);
        }
        if (f % 30 == 0)
            press(KEY_SPACE);
        if (f % 30 == 3)
            release(KEY_SPACE);
        // The player holds the aim on the wall against the recoil, sweeping it.
        look(me(), 1, (f % 60 < 30 ? float(f % 30) : float(30 - f % 30)) / 60.0f - 0.25f, 0.05f);
        // The gun never runs dry nor stops to reload.
        me().clipammo = weaponvalue(WEAPON_SMG, WEAPON_CLIP);
        updateplayers();
        handlekeys();
        perframe[size_t(f)] = int(sent().size() - before);
    }
    int busiest = 0;
    for (int f = 0; f + 60 <= FRAMES; f++) {
        int n = 0;
        for (int k = f; k < f + 60; k++)
            n += perframe[size_t(k)];
        busiest = std::max(busiest, n);
    }
    int total = int(sent().size());
    printf("busiest second: %d messages (%d in %d s: %zu block actions, %zu hits, %zu move keys, %zu action keys, "
           "%zu orientations)\n",
           busiest, total, FRAMES / 60, sentof(MSG_BLOCKACTION).size(), sentof(MSG_HIT).size(),
           sentof(MSG_MOVEKEYS).size(), sentof(MSG_ACTIONKEYS).size(), sentof(MSG_ORIENTATION).size());
    EXPECT_GT(sentof(MSG_BLOCKACTION).size(), 10u) << "the gun was not firing into the wall";
    EXPECT_GT(sentof(MSG_ORIENTATION).size(), 50u);
    // Every shot might have hit a player instead, each reported on its own.
    int shots = int(1.0f / weaponfloat(WEAPON_SMG, WEAPON_FIRE_INTERVAL) + 0.5f);
    EXPECT_LE((busiest + shots) * 3, MESSAGE_BUDGET_PER_SECOND);
}

} // namespace
