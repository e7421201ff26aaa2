// A recorded stream through the session's one way in, without a host: the
// world given whole, the players and the game state as a joining client
// learns them, then play messages applied as their times come.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "client/session/clientstate.h"
#include "client/session/session.h"
#include "client/view/models.h"
#include "gamefiles.h"
#include "mapfixture.h"
#include "net/messages.h"
#include "simulation/player.h"
#include "world/voxelmap.h"

namespace {

constexpr int GROUND = 40;

class Recorded : public ::testing::Test {
protected:
    ScratchFolder folder;
    std::vector<uint8_t> world;
    std::vector<uint32_t> times;
    std::vector<std::vector<uint8_t>> bytes;
    std::vector<RecordedMessage> messages;

    void SetUp() override
    {
        writemodels(folder.path, standardmodels());
        ASSERT_EQ(loadmodels(), 0);
        loadflatmap(GROUND);
        world = savedbytes();
        mapreset();
    }
    void TearDown() override
    {
        sessionend("done");
        sessionreset();
        freemodels();
    }

    template <typename Encode, typename M> void add(uint32_t timems, Encode encode, const M& m)
    {
        uint8_t out[MESSAGE_MAX_BYTES];
        times.push_back(timems);
        bytes.emplace_back(out, out + encode(m, out));
    }
    void feed()
    {
        messages.clear();
        for (size_t i = 0; i < bytes.size(); i++)
            messages.push_back({times[i], bytes[i].data(), bytes[i].size()});
        sourcefeed(&session.source, messages.data(), int(messages.size()));
    }
    // The stream played to timems: every message due is applied.
    void playto(uint32_t timems)
    {
        sourceplayto(&session.source, timems);
        ASSERT_EQ(sessionservice(0), 1) << session.endtext;
    }
};

TEST_F(Recorded, AStreamJoinsFromItsWorldAndPlaysAsItsTimesCome)
{
    ASSERT_EQ(sessionbeginrecorded(world.data(), world.size()), 0) << session.endtext;
    EXPECT_EQ(session.state, SESSION_DOWNLOADING);
    EXPECT_EQ(session.source.kind, SOURCE_RECORDED);
    EXPECT_TRUE(mapsolid(100, 100, GROUND)) << "the world is loaded at once";

    add(0, encodeplayerrecord, PlayerRecordMessage{2, 1, 1, 2, 6, 0x123456, "Deuce"});
    add(0, encodeweaponchange, WeaponChangeMessage{2, 7}); // names no weapon: ignored
    GameStateMessage state{5, 3, 7, 10, 1, 2, 0, 0, {0, 0, 0}, {10, 200, 30}, {5, 250, 40}, {500, 260, 41}};
    add(0, encodegamestate, state);
    add(500, encodeblockactionrelay, BlockActionMessage{BLOCK_REMOVE_ONE, 100, 100, GROUND, -1});
    add(1000, encodeplayerleft, PlayerLeftMessage{2});
    feed();

    playto(0);
    EXPECT_EQ(session.state, SESSION_PLAYING);
    // The stream's own slot is nobody here: no local player, no team menu.
    EXPECT_EQ(client.localplayer, -1);
    EXPECT_EQ(client.teammenu, 0);
    EXPECT_EQ(std::make_tuple(client.scores[0], client.scores[1], client.caplimit), std::make_tuple(3, 7, 10));
    const PlayerState& p = players[2];
    EXPECT_TRUE(p.connected);
    EXPECT_STREQ(p.name, "Deuce");
    EXPECT_EQ(std::tie(p.team, p.weapon, p.tool, p.score), std::make_tuple(1, 1, 2, 6));
    EXPECT_TRUE(p.hasintel) << "the green intel's carrier";
    EXPECT_EQ(client.objects[OBJECT_GREEN_INTEL].kind, KIND_CARRIED_INTEL);
    EXPECT_FLOAT_EQ(client.objects[OBJECT_GREEN_BASE].place.pos.x, 500.5f);
    EXPECT_TRUE(mapsolid(100, 100, GROUND)) << "the block action is not due yet";

    playto(499);
    EXPECT_TRUE(mapsolid(100, 100, GROUND));
    playto(500);
    EXPECT_FALSE(mapsolid(100, 100, GROUND));
    EXPECT_FALSE(sourcedrained(session.source));
    playto(1000);
    EXPECT_FALSE(players[2].connected);
    EXPECT_TRUE(sourcedrained(session.source));
}

TEST_F(Recorded, ADamagedWorldEndsTheSessionAndTheNextBeginsAfresh)
{
    std::vector<uint8_t> cut(world.begin(), world.end() - 7);
    EXPECT_EQ(sessionbeginrecorded(cut.data(), cut.size()), -1);
    EXPECT_EQ(session.state, SESSION_ENDED);
    EXPECT_STREQ(session.endtext, DOWNLOAD_DAMAGED_TEXT);
    ASSERT_EQ(sessionbeginrecorded(world.data(), world.size()), 0) << session.endtext;
    EXPECT_EQ(session.state, SESSION_DOWNLOADING);
    EXPECT_TRUE(mapsolid(100, 100, GROUND));
}

} // namespace
