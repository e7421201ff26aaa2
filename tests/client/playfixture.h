#pragma once
// In-process fixture for the client in play: a flat world, the local player
// standing on it, scripted key and mouse tables, and every message and sound
// the client produces recorded for inspection.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "client/session/clientstate.h"
#include "simulation/player.h"

struct SentMessage {
    std::vector<uint8_t> bytes;
    int reliable;
};

struct PlayedSound {
    std::string name;
    int volumeoffset;
    int positional;
    float at[3];
};

constexpr int GROUND_TOP = 50; // top z of the flat test world
constexpr int LOCAL = 0;       // the local player's slot

class PlayFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

public:
    // Game time and frame delta for the next steps, as the frame loop sets them.
    static void settime(float now, float dt = 1.0f / 60);
    // Advances the clock by one 60 Hz frame.
    static void nextframe();

    // A fresh joined player in slot, standing on column (x, y), facing +x.
    static PlayerState& addplayer(int slot, int team, int x, int y);
    static void look(PlayerState& p, float fx, float fy, float fz);

    static void press(int key);
    static void release(int key);
    static void click(int button);
    static void hold(int button);
    static void letgo(int button);

    static std::vector<SentMessage>& sent();
    static std::vector<PlayedSound>& sounds();
    // Messages of one id, in the order sent.
    static std::vector<SentMessage> sentof(int id);
    static int soundcount(const std::string& name);

    static PlayerState& me() { return players[LOCAL]; }
};

// The fixture with the game folder's baked models loaded as the client loads
// them; a test skips when they are not built.
class GameModelFixture : public PlayFixture {
protected:
    void SetUp() override;
    void TearDown() override;
    bool loaded = false;
};
