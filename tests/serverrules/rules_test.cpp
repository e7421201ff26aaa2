// Game rules in process: a message handed to the server's receive dispatch,
// or a tick's objective check, leaves exactly its messages in the outbox,
// addressed to exactly their receivers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mapfixture.h"
#include "net/messages.h"
#include "server/outbox.h"
#include "server/receive.h"
#include "server/rules.h"
#include "server/serverstate.h"
#include "simulation/player.h"
#include "simulation/weapons.h"
#include "world/edit.h"
#include "world/voxelmap.h"

namespace {

// z grows downwards, so GROUND - 1 is the lowest air voxel and smaller values are higher up.
constexpr int GROUND = 40; // top voxel of the flat test world

using Bytes = std::vector<uint8_t>;

// One outbox entry with its own copy of the bytes. The defaulted comparison covers all four
// fields, so a test that compares whole vectors checks content, receivers, kind, flush marks and
// order at once.
struct Sent {
    Bytes bytes;
    uint32_t receivers;
    int kind;
    int flush;
    bool operator==(const Sent&) const = default;
};

// googletest prints values through this when a comparison fails. The receivers come out in hex
// like the bytes: "to 7" means slots 0, 1 and 2.
std::ostream& operator<<(std::ostream& os, const Sent& s)
{
    if (s.flush)
        return os << "{flush}";
    os << "{";
    for (uint8_t b : s.bytes)
        os << std::hex << int(b) << " ";
    return os << "to " << std::hex << s.receivers << (s.kind == SEND_RELIABLE ? " reliable}" : " unsequenced}");
}

// Empties the outbox as it reads it, so each call returns just what was queued since the last one.
// The bytes are copied before outboxclear, after which the entries are no longer there to read.
std::vector<Sent> takeoutbox()
{
    std::vector<Sent> out;
    for (int i = 0; i < outboxcount(); i++) {
        const OutMessage& m = outboxat(i);
        out.push_back({Bytes(m.bytes, m.bytes + m.length), m.receivers, m.kind, m.flush});
    }
    outboxclear();
    return out;
}

// The encoder is passed in because one message struct can have two wire forms: a chat line goes in
// through encodechat and is expected back through encodeserverchat.
template <typename M>
Bytes encoded(const M& m, size_t (*encode)(const M&, uint8_t*))
{
    uint8_t out[MESSAGE_MAX_BYTES];
    return Bytes(out, out + encode(m, out));
}

Sent reliable(const Bytes& bytes, uint32_t receivers)
{
    return {bytes, receivers, SEND_RELIABLE, 0};
}

// An entry that carries no message, only the flush flag. Its kind must be 0 here, since the
// comparison looks at that field too.
Sent flushmark()
{
    return {Bytes(), 0, 0, 1};
}

// Hands the bytes straight to the dispatch as if slot had sent them, with no network in between.
// Whatever it answers waits in the outbox for takeoutbox.
void receive(int slot, const Bytes& bytes)
{
    handlemessage(slot, bytes.data(), int(bytes.size()));
}

// Bit s stands for slot s: slots({0, 2}) is 1 | 4 = 5.
uint32_t slots(std::initializer_list<int> list)
{
    uint32_t mask = 0;
    for (int s : list)
        mask |= 1u << s;
    return mask;
}

// Gives each test the same flat world, empty slots and empty outbox. Tests bring players in with
// join, or with connect alone for one who has not joined, and then use place where position or
// view matters.
class Rules : public ::testing::Test {
protected:
    void SetUp() override
    {
        loadflatmap(GROUND);
        editreset();
        // Zero is a valid team, so clearing the memory is not enough: the loop below sets each
        // slot to -1, no team.
        memset(static_cast<void*>(players), 0, sizeof players);
        for (PlayerState& p : players)
            p.team = -1;
        server = ServerState{};
        server.caplimit = 3;
        // Here too 0 would name a real player, slot 0, so "nobody" has to be written as -1 for the
        // vote target and for both carriers.
        server.votetarget = -1;
        server.carrier[0] = server.carrier[1] = -1;
        server.objects[OBJECT_BLUE_INTEL] = {60, 200, GROUND};
        server.objects[OBJECT_GREEN_INTEL] = {450, 200, GROUND};
        server.objects[OBJECT_BLUE_BASE] = {20, 250, GROUND};
        server.objects[OBJECT_GREEN_BASE] = {490, 250, GROUND};
        outboxclear();
    }

    // A connection accepted into slot, as the loop's acceptance leaves it.
    void connect(int slot)
    {
        players[slot].connected = 1;
        players[slot].team = -1;
        players[slot].playerid = slot;
        server.playercount++;
    }

    // Connects and joins; the spawn announcement is taken out of the outbox.
    void join(int slot, int team, const char* name)
    {
        // The ASSERTs in this helper end join itself, not the test that called it, so a failed
        // join can be followed by further failures there.
        connect(slot);
        receive(slot, encoded(JoinMessage{team, WEAPON_SEMI, {}}, encodejoin));
        // The join message is sent with an empty name and the name is written in afterwards. The
        // vote text in the chat test depends on it.
        snprintf(players[slot].name, sizeof players[slot].name, "%s", name);
        ASSERT_EQ(takeoutbox().size(), 1u);
        ASSERT_TRUE(players[slot].alive);
    }

    // Puts slot's eye at (x, y, z), looking along +x.
    void place(int slot, float x, float y, float z)
    {
        // Position and eye are set to the same point, and the three view axes have to fit each
        // other. down is +z because z grows downwards.
        PlayerState& p = players[slot];
        p.pos[0] = p.eye[0] = x;
        p.pos[1] = p.eye[1] = y;
        p.pos[2] = p.eye[2] = z;
        float forward[3] = {1, 0, 0}, right[3] = {0, 1, 0}, down[3] = {0, 0, 1};
        memcpy(p.forward, forward, sizeof forward);
        memcpy(p.right, right, sizeof right);
        memcpy(p.down, down, sizeof down);
    }
};

TEST_F(Rules, AHitKillsOrHurtsWithExactlyItsMessage)
{
    join(0, 0, "blue");
    join(1, 1, "green");
    join(2, 0, "mate");
    // The shooter's line of sight passes through the point one voxel below
    // each target's eye.
    place(0, 100.5f, 200.5f, 30.0f);
    // The shooter looks level along z 30 and both targets have their eyes at z 29. The team-mate
    // stands nearer on the same line, yet does not keep the hits from slot 1.
    place(1, 105.5f, 200.5f, 29.0f);
    place(2, 103.5f, 200.5f, 29.0f);
    // The rows run in order on the same players and build on each other: the arm leaves
    // FULL_HEALTH - 33, the torso takes 49 more, and the last row needs the death from the row
    // before it.
    struct Case {
        const char* what;
        int target, part;
        std::vector<Sent> want;
    } cases[] = {
        {"a team-mate who dug nothing is not hurt", 2, HIT_HEAD, {}},
        {"an arm shot hurts and tells only the target", 1, HIT_LIMB,
         {reliable(encoded(HealthMessage{1, FULL_HEALTH - 33}, encodehealth), slots({1}))}},
        {"a torso shot hurts again", 1, HIT_TORSO,
         {reliable(encoded(HealthMessage{1, FULL_HEALTH - 33 - 49}, encodehealth), slots({1}))}},
        {"a head shot kills, told to everyone", 1, HIT_HEAD,
         {reliable(encoded(KillMessage{1, 0}, encodekill), slots({0, 1, 2}))}},
        {"a dead target takes no more hits", 1, HIT_HEAD, {}},
    };
    for (const Case& c : cases) {
        receive(0, encoded(HitMessage{c.part, c.target}, encodehit));
        EXPECT_EQ(takeoutbox(), c.want) << c.what;
    }
    EXPECT_EQ(players[0].score, 1);
    EXPECT_FALSE(players[1].alive);

    // Right after digging on its own half a team-mate can be shot dead, and
    // killing it scores nothing.
    players[2].ownsidedig = serversecond();
    // The same head shot at the same player that the first row refused. Only ownsidedig has
    // changed.
    receive(0, encoded(HitMessage{HIT_HEAD, 2}, encodehit));
    EXPECT_EQ(takeoutbox(), (std::vector<Sent>{reliable(encoded(KillMessage{2, 0}, encodekill), slots({0, 1, 2}))}));
    EXPECT_FALSE(players[2].alive);
    EXPECT_EQ(players[0].score, 1);
}

TEST_F(Rules, ACaptureAndAWinProduceTheirMessagesInOrder)
{
    join(0, 0, "carrier");
    join(1, 1, "other");
    join(2, 0, "dead");
    players[2].alive = 0;
    // A reference into the server's state, so after the win below it would show the new spot and
    // no longer the old one.
    const GameObject& base = server.objects[OBJECT_BLUE_BASE];
    server.carrier[0] = 0;
    players[0].hasintel = 1;
    place(0, float(base.x) + 0.5f, float(base.y) + 0.5f, float(base.z) - 2.25f);
    // carrier[0] is indexed by team and holds a slot. Slot 0 stands in the middle of its own
    // base's column with its eye 2.25 above the base, which is enough to capture.
    objectivecheck(0);
    std::vector<Sent> sent = takeoutbox();
    const GameObject& intel = server.objects[OBJECT_GREEN_INTEL];
    // Built after the check, so the message must carry the spot where the intel is once the
    // capture is done.
    ObjectiveMessage capture{OBJ_CAPTURE, 0, 0, intel.x, intel.y};
    ASSERT_EQ(sent, (std::vector<Sent>{reliable(encoded(capture, encodeobjective), slots({0, 1, 2}))}));
    EXPECT_EQ(server.teamscore[0], 1);
    EXPECT_EQ(server.carrier[0], -1);
    EXPECT_EQ(players[0].score, 10);

    // With one capture left to the limit the next one wins: new spots for
    // everything, then every living joined player respawns, each flushed.
    server.caplimit = 2;
    // The first capture set this back to -1. Slot 0 has not moved from its base, so naming it
    // carrier again is enough for the second capture, which takes the score from 1 to the limit of
    // 2.
    server.carrier[0] = 0;
    objectivecheck(0);
    sent = takeoutbox();
    // One capture message, then a spawn and a flush mark for each of slots 0 and 1. Slot 2 is
    // dead: it receives the capture message but gets no spawn.
    ASSERT_EQ(sent.size(), 5u);
    ObjectiveMessage win;
    ASSERT_TRUE(decodeobjective(sent[0].bytes.data(), sent[0].bytes.size(), &win));
    EXPECT_EQ(win.code, OBJ_CAPTURE);
    EXPECT_EQ(win.win, 1);
    EXPECT_EQ(win.blueintel[0], server.objects[OBJECT_BLUE_INTEL].x);
    EXPECT_EQ(win.greenbase[1], server.objects[OBJECT_GREEN_BASE].y);
    EXPECT_EQ(sent[0].receivers, slots({0, 1, 2}));
    for (int i = 0; i < 2; i++) {
        SpawnMessage spawn;
        // Spawns sit at 1 and 3, their flush marks at 2 and 4.
        const Sent& s = sent[size_t(1 + 2 * i)];
        ASSERT_TRUE(decodespawn(s.bytes.data(), s.bytes.size(), &spawn));
        EXPECT_EQ(spawn.slot, i);
        EXPECT_FALSE(spawn.hasname);
        EXPECT_EQ(sent[size_t(2 + 2 * i)], flushmark());
    }
    EXPECT_EQ(server.teamscore[0], 0);
}

TEST_F(Rules, ABlockActionIsRelayedToAllAndApplied)
{
    join(0, 0, "digger");
    join(1, 1, "watcher");
    connect(2); // still downloading the map: block changes reach it too
    place(0, 100.5f, 200.5f, float(GROUND) - 1.5f);
    players[0].tool = TOOL_PICKAXE;
    players[0].blocks = 10;
    // The last field is the acting slot. A removal is relayed in the client's own form, so it
    // stays -1 on both ways.
    BlockActionMessage dig{BLOCK_REMOVE_ONE, 101, 200, GROUND, -1};
    receive(0, encoded(dig, encodeblockaction));
    EXPECT_EQ(takeoutbox(), (std::vector<Sent>{reliable(encoded(dig, encodeblockaction), slots({0, 1, 2}))}));
    EXPECT_FALSE(mapsolidraw(101, 200, GROUND));
    // A dug voxel goes into the digger's stock, 10 to 11, and the build below takes one out again.
    EXPECT_EQ(players[0].blocks, 11);

    players[0].tool = TOOL_BLOCK;
    BlockActionMessage build{BLOCK_BUILD, 101, 200, GROUND - 1, 0};
    // The client's form names no builder. The server puts in the sender's slot, so the relayed
    // message holds 0 where this one has -1.
    receive(0, encoded(BlockActionMessage{BLOCK_BUILD, 101, 200, GROUND - 1, -1}, encodeblockaction));
    EXPECT_EQ(takeoutbox(), (std::vector<Sent>{reliable(encoded(build, encodeblockactionrelay), slots({0, 1, 2}))}));
    EXPECT_TRUE(mapsolidraw(101, 200, GROUND - 1));
    EXPECT_EQ(players[0].blocks, 10);

    // With no blocks left a build is refused.
    players[0].blocks = 0;
    receive(0, encoded(BlockActionMessage{BLOCK_BUILD, 101, 201, GROUND - 1, -1}, encodeblockaction));
    EXPECT_TRUE(takeoutbox().empty());
    EXPECT_FALSE(mapsolidraw(101, 201, GROUND - 1));
    EXPECT_EQ(players[0].blocks, 0);

    // Out of reach, or a crater from a client: nothing happens.
    receive(0, encoded(BlockActionMessage{BLOCK_REMOVE_ONE, 110, 200, GROUND, -1}, encodeblockaction));
    receive(0, encoded(BlockActionMessage{BLOCK_REMOVE_BOX3, 101, 200, GROUND, -1}, encodeblockaction));
    EXPECT_TRUE(takeoutbox().empty());
    // Column 110 is 9.5 voxels from the digger's eye along x, while the dig that worked was at the
    // next column.
    EXPECT_TRUE(mapsolidraw(110, 200, GROUND));
}

TEST_F(Rules, AWeaponOrTeamChangeTakesOnlyValuesThatExist)
{
    join(0, 0, "changer");
    join(1, 1, "watcher");
    for (int weaponchange = 0; weaponchange < 2; weaponchange++)
        for (int value = 0; value < 8; value++) { // three bits on the wire
            SCOPED_TRACE(testing::Message() << (weaponchange ? "weapon " : "team ") << value);
            // An accepted change kills the player and alters its team or weapon, so all of it is
            // put back before each value is tried.
            PlayerState& p = players[0];
            p.alive = 1;
            p.health = FULL_HEALTH;
            p.weapon = WEAPON_SEMI;
            p.team = 0;
            receive(0, encoded(SetupChangeMessage{weaponchange, value}, encodesetupchange));
            // Value 0 for the team is the one the player already has. It still counts as existing,
            // so even that choice is answered and costs a life.
            bool exists = value < (weaponchange ? WEAPON_COUNT : 2);
            EXPECT_EQ(takeoutbox().empty(), !exists);
            EXPECT_EQ(p.alive, exists ? 0 : 1) << "a change is a death";
            EXPECT_EQ(weaponchange ? p.weapon : p.team, exists ? value : weaponchange ? WEAPON_SEMI : 0);
        }
}

TEST_F(Rules, AChatLineReachesExactlyItsListeners)
{
    join(0, 0, "talker");
    join(1, 1, "enemy");
    join(2, 0, "mate");
    // The last row shows the difference: this slot gets the server's vote announcement although it
    // gets no player's chat.
    connect(3); // not joined: hears no chat
    struct Case {
        const char* what;
        int mode;
        const char* text;
        std::vector<Sent> want;
    } cases[] = {
        {"to all: every other joined player", CHAT_ALL, "hello",
         {reliable(encoded(ChatMessage{CHAT_ALL, 0, "hello"}, encodeserverchat), slots({1, 2}))}},
        {"to the team: team-mates only", CHAT_TEAM, "go",
         {reliable(encoded(ChatMessage{CHAT_TEAM, 0, "go"}, encodeserverchat), slots({2}))}},
        {"a line claiming to be the server's is not relayed", CHAT_SERVER, "fake", {}},
        {"a vote command is not relayed; the vote is told to all", CHAT_ALL, "/votekick 1",
         {reliable(encoded(ChatMessage{CHAT_SERVER, -1, "Votecast against enemy Chat /y for yes"}, encodeserverchat),
                   slots({0, 1, 2, 3}))}},
    };
    for (const Case& c : cases) {
        // The sender field is -1 as a client has no say in it; the relayed line is expected with
        // slot 0, taken from the connection it came in on.
        ChatMessage line{c.mode, -1, {}};
        snprintf(line.text, sizeof line.text, "%s", c.text);
        receive(0, encoded(line, encodechat));
        EXPECT_EQ(takeoutbox(), c.want) << c.what;
    }
}

} // namespace
