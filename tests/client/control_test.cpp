// The key step and the held-key flags: tool choice, buttons, jumping,
// chat, menus, volume, reload and the messages each sends.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "client/hud/hudpalette.h"
#include "client/play/chattyping.h"
#include "client/play/control.h"
#include "client/play/keynames.h"
#include "client/play/keys.h"
#include "client/play/locallife.h"
#include "mapfixture.h"
#include "net/messages.h"
#include "platform/input.h"
#include "playfixture.h"
#include "simulation/weapons.h"
#include "world/voxelmap.h"

namespace {

using ControlTest = PlayFixture;

// Encodes m with the given encoder and returns just the bytes it wrote, so a test can compare them
// with a recorded message. The encoder's return value is the length, and the vector copies the
// buffer after the encoder has filled it.
std::vector<uint8_t> encoded(size_t (*encode)(const MoveKeysMessage&, uint8_t*), MoveKeysMessage m)
{
    uint8_t b[MESSAGE_MAX_BYTES];
    return std::vector<uint8_t>(b, b + encode(m, b));
}

// Builds the expected bytes of an action message. All four flags travel together, so a jump alone
// is still actionbytes(0, 1, 0, 0) and a caller has to pass the whole state, not just the flag
// that changed. The -1 stands in the first field of what the tests expect the client to send.
std::vector<uint8_t> actionbytes(int usetool, int jump, int crouch, int walk)
{
    uint8_t b[MESSAGE_MAX_BYTES];
    size_t n = encodeactionkeys(ActionKeysMessage{-1, usetool, jump, crouch, walk}, b);
    return std::vector<uint8_t>(b, b + n);
}

// The typed-text event of a letter key as the platform queues it.
uint32_t keytyped(char letter)
{
    const char name[2] = {letter, 0};
    int key = inputofname(name);
    // The character sits in the low byte and the key code above it, its low seven bits at bit 8
    // and the rest from bit 15. A code of 0x85 with the letter a gives 0x500, 0x8000 and 0x61,
    // together 0x8561.
    return uint32_t(key & 0x7F) << 8 | uint32_t(key >> 7) << 15 | uint8_t(letter);
}

// Feeds plain characters with no key code above them, unlike keytyped. It is for text typed once
// the chat line is open. The cast keeps a negative char from being sign-extended into the upper
// bits.
void typetext(const char* text)
{
    for (const char* c = text; *c; c++)
        handlechat(uint8_t(*c));
}

// One tool choice: the stock carried, the tool held, and either a wheel step or a key. The rows
// are filled by position, so the order of the fields matters.
struct StockCase {
    const char* name;
    int blocks, clip, reserve, grenades;
    int from;
    int wheel;   // 0: key below
    int key;     // scan code when wheel is 0
    int expected;
};

// The wheel order these rows pin down is spade, pickaxe, block, gun, grenade, wrapping at both
// ends. In the first row a step back from the grenade meets a gun with 0 + 0 rounds, then 0
// blocks, and stops at the pickaxe. A gun with clip 0 and reserve 5 can still be chosen; one with
// both at 0 cannot.
const StockCase STOCK_CASES[] = {
    {"back from grenade skips gun and block", 0, 0, 0, 2, TOOL_GRENADE, -1, 0, TOOL_PICKAXE},
    {"back from spade wraps to grenade", 50, 10, 50, 2, TOOL_SPADE, -1, 0, TOOL_GRENADE},
    {"back from spade skips empty grenade and gun", 5, 0, 0, 0, TOOL_SPADE, -1, 0, TOOL_BLOCK},
    {"forward from pickaxe skips block and gun", 0, 0, 0, 1, TOOL_PICKAXE, 1, 0, TOOL_GRENADE},
    {"forward from grenade wraps to spade", 50, 10, 50, 2, TOOL_GRENADE, 1, 0, TOOL_SPADE},
    {"forward with only spade and pickaxe", 0, 0, 0, 0, TOOL_PICKAXE, 1, 0, TOOL_SPADE},
    {"key 3 while holding the block", 50, 10, 50, 2, TOOL_BLOCK, 0, KEY_3, TOOL_BLOCK},
    {"key 4 with an empty gun", 50, 0, 0, 2, TOOL_SPADE, 0, KEY_4, TOOL_SPADE},
    {"key 3 without blocks", 0, 10, 50, 2, TOOL_GUN, 0, KEY_3, TOOL_GUN},
    {"key 4 with rounds only in reserve", 50, 0, 5, 2, TOOL_SPADE, 0, KEY_4, TOOL_GUN},
    {"key 1 from the gun", 50, 10, 50, 2, TOOL_GUN, 0, KEY_1, TOOL_SPADE},
};

} // namespace

TEST_F(ControlTest, ToolChoiceSkipsUnusableToolsAndTheHeldOne)
{
    for (const StockCase& c : STOCK_CASES) {
        SCOPED_TRACE(c.name);
        // The setup runs again for each row, because the sound counts below expect exactly one or
        // none and would otherwise include the rows before.
        SetUp();
        me().blocks = c.blocks;
        me().clipammo = c.clip;
        me().reserveammo = c.reserve;
        me().grenades = c.grenades;
        client.tool = c.from;
        client.toolreadyat = 0;
        // 5 is a marker: a real switch resets it to 0, while a refused choice has to leave it
        // alone.
        me().toolbusyuntil = 5;
        mousewheel = c.wheel;
        if (c.key)
            press(c.key);
        handlekeys();
        EXPECT_EQ(client.tool, c.expected);
        // When the choice ends on the tool already held, nothing else may happen either: no
        // half-second delay, no reset of the busy time and no sound.
        if (c.expected != c.from) {
            EXPECT_FLOAT_EQ(client.toolreadyat, client.now + 0.5f);
            EXPECT_EQ(me().toolbusyuntil, 0);
            EXPECT_EQ(soundcount("wav/switch.wav"), 1);
        } else {
            EXPECT_EQ(me().toolbusyuntil, 5);
            EXPECT_EQ(soundcount("wav/switch.wav"), 0);
        }
    }
}

// Each row blocks the tool in one way, and the spade row shows that an empty clip matters to the
// gun alone. A blocked tool leaves the flag at 0, so no action message goes out.
TEST_F(ControlTest, LeftButtonUsesToolOnlyWhenReadyAndLoaded)
{
    struct Case {
        const char* name;
        int tool, clip;
        float readyin, reloadingfor;
        int expected;
    } cases[] = {
        {"loaded gun", TOOL_GUN, 5, 0, 0, 1},
        {"empty clip", TOOL_GUN, 0, 0, 0, 0},
        {"empty clip but spade", TOOL_SPADE, 0, 0, 0, 1},
        {"tool not ready", TOOL_GUN, 5, 0.3f, 0, 0},
        {"reloading", TOOL_GUN, 5, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        client.tool = c.tool;
        me().clipammo = c.clip;
        client.toolreadyat = client.now + c.readyin;
        // Zero means that no reload is running, so a row without one has to store 0 and not the
        // current time.
        client.reloaddoneat = c.reloadingfor ? client.now + c.reloadingfor : 0;
        hold(MOUSE_LEFT);
        sendinputs();
        EXPECT_EQ(me().usetool, c.expected);
        auto actions = sentof(MSG_ACTIONKEYS);
        if (c.expected) {
            ASSERT_EQ(actions.size(), 1u);
            EXPECT_EQ(actions[0].bytes, actionbytes(1, 0, 0, 0));
            EXPECT_EQ(actions[0].reliable, 1);
        } else {
            EXPECT_TRUE(actions.empty());
        }
    }
}

// A space press made in the air stays latched while the key is held and turns into a jump on the
// first key step on the ground. That jump clears the latch, which is what stops a held key from
// bouncing the player.
TEST_F(ControlTest, SpaceHeldInTheAirJumpsOnLanding)
{
    me().airborne = 1;
    press(KEY_SPACE);
    handlekeys();
    EXPECT_EQ(me().jump, 0);
    EXPECT_TRUE(sentof(MSG_ACTIONKEYS).empty());

    nextframe();
    me().airborne = 0;
    handlekeys();
    EXPECT_EQ(me().jump, 1);
    EXPECT_EQ(KeyLatch[KEY_SPACE], 0) << "the jump takes the key";
    ASSERT_EQ(sentof(MSG_ACTIONKEYS).size(), 1u);
    EXPECT_EQ(sentof(MSG_ACTIONKEYS)[0].bytes, actionbytes(0, 1, 0, 0));

    // Still held: no second jump until the key is pressed again.
    me().jump = 0;
    nextframe();
    handlekeys();
    EXPECT_EQ(me().jump, 0);
}

// The key goes down and up before the first key step, so there is a latch but no held key. That
// step has to drop the press, or the player would jump on landing a frame later.
TEST_F(ControlTest, SpaceTappedInTheAirIsForgotten)
{
    me().airborne = 1;
    press(KEY_SPACE);
    release(KEY_SPACE);
    handlekeys();
    nextframe();
    me().airborne = 0;
    handlekeys();
    EXPECT_EQ(me().jump, 0);
}

TEST_F(ControlTest, MovementKeysSendChangesAndStartFootsteps)
{
    press(KEY_W);
    handlekeys();
    auto moves = sentof(MSG_MOVEKEYS);
    ASSERT_EQ(moves.size(), 1u);
    // After the -1 the fields are forward, back, left and right: W gives 1, 0, 0, 0, and S with D
    // below gives 0, 1, 0, 1.
    EXPECT_EQ(moves[0].bytes, encoded(encodemovekeys, MoveKeysMessage{-1, 1, 0, 0, 0}));
    EXPECT_FLOAT_EQ(me().nextfootstep, client.now + 0.256f);

    nextframe();
    handlekeys();
    // The count stays at one because a move message goes out on a change of the flags, not once
    // per frame while a key is held.
    EXPECT_EQ(sentof(MSG_MOVEKEYS).size(), 1u) << "nothing changed";

    float footstep = me().nextfootstep;
    nextframe();
    release(KEY_W);
    press(KEY_S);
    press(KEY_D);
    handlekeys();
    moves = sentof(MSG_MOVEKEYS);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[1].bytes, encoded(encodemovekeys, MoveKeysMessage{-1, 0, 1, 0, 1}));
    EXPECT_GT(me().nextfootstep, footstep);

    // Letting go of everything marks 2: the message, but no footstep delay.
    nextframe();
    release(KEY_S);
    release(KEY_D);
    // Taken again here because the press of S and D has just moved the footstep time; the check
    // below needs the value from right before the release.
    footstep = me().nextfootstep;
    handlekeys();
    moves = sentof(MSG_MOVEKEYS);
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_EQ(moves[2].bytes, encoded(encodemovekeys, MoveKeysMessage{-1, 0, 0, 0, 0}));
    EXPECT_EQ(me().nextfootstep, footstep);
}

TEST_F(ControlTest, CrouchLowersAndStandsOnlyWithHeadRoom)
{
    float z = me().pos[2];
    press(KEY_LCTRL);
    sendinputs();
    EXPECT_EQ(me().crouch, 1);
    // Height grows downwards in this world, so lowering the player by 0.9 adds to z.
    EXPECT_FLOAT_EQ(me().pos[2], z + 0.9f);
    EXPECT_EQ(sentof(MSG_ACTIONKEYS).back().bytes, actionbytes(0, 0, 1, 0));

    // A ceiling just above the head keeps the player down.
    int x = int(me().pos[0]), y = int(me().pos[1]);
    // The box is one block thick and three by three wide, so it covers the head wherever the
    // player stands within the middle column.
    buildbox(x - 1, y - 1, GROUND_TOP - 3, x + 1, y + 1, GROUND_TOP - 3);
    release(KEY_LCTRL);
    sendinputs();
    EXPECT_EQ(me().crouch, 1);
    // Crouch stays 1, so no flag changed and the message count stays at the one sent when
    // crouching.
    EXPECT_EQ(sentof(MSG_ACTIONKEYS).size(), 1u);
}

// Walk follows the shift key or the sight, and each of the three changes, on, off and on again,
// sends one message. The last is caused by aiming alone.
TEST_F(ControlTest, ShiftOrSightWalks)
{
    press(KEY_LSHIFT);
    sendinputs();
    EXPECT_EQ(me().walk, 1);
    release(KEY_LSHIFT);
    sendinputs();
    EXPECT_EQ(me().walk, 0);
    client.aiming = 1;
    sendinputs();
    EXPECT_EQ(me().walk, 1);
    auto actions = sentof(MSG_ACTIONKEYS);
    ASSERT_EQ(actions.size(), 3u);
    EXPECT_EQ(actions[2].bytes, actionbytes(0, 0, 0, 1));
}

TEST_F(ControlTest, RightButtonTogglesTheSightWithTheGun)
{
    client.toolreadyat = 0;
    click(MOUSE_RIGHT);
    handlekeys();
    EXPECT_EQ(client.aiming, 1);
    handlekeys();
    EXPECT_EQ(client.aiming, 1) << "one click, one toggle";
    click(MOUSE_RIGHT);
    handlekeys();
    EXPECT_EQ(client.aiming, 0);
    me().airborne = 1;
    click(MOUSE_RIGHT);
    handlekeys();
    EXPECT_EQ(client.aiming, 0) << "no sight in the air";
}

TEST_F(ControlTest, OpeningChatStopsThePlayer)
{
    // The flags are set directly, which sends nothing, so the messages counted below come from
    // opening chat.
    me().moveforward = 1;
    me().moveleft = 1;
    me().usetool = 1;
    EXPECT_EQ(handlechat(keytyped('t')), 1);
    EXPECT_EQ(client.chatmode, CHAT_ALL);
    // The underscore is the cursor. It is stored in the input text itself, so an empty line has
    // length 1.
    EXPECT_STREQ(client.chatinput, "_");
    auto moves = sentof(MSG_MOVEKEYS);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].bytes, encoded(encodemovekeys, MoveKeysMessage{-1, 0, 0, 0, 0}));
    ASSERT_EQ(sentof(MSG_ACTIONKEYS).size(), 1u);
    EXPECT_EQ(sentof(MSG_ACTIONKEYS)[0].bytes, actionbytes(0, 0, 0, 0));
    EXPECT_EQ(me().moveforward + me().moveleft + me().usetool, 0);
}

// Opening chat clears the action flags, but a crouch under a ceiling has to stay. If crouch was
// the sole flag set, nothing changes and no message is sent; if the tool was in use as well, the
// message clears the tool and keeps the crouch bit.
TEST_F(ControlTest, OpeningChatKeepsACrouchWithoutHeadRoom)
{
    struct Case {
        const char* name;
        int ceiling, usetool;
        int messages;
        std::vector<uint8_t> bytes;
        int crouched;
    } cases[] = {
        {"stands up", 0, 0, 1, actionbytes(0, 0, 0, 0), 0},
        {"stays down, alone", 1, 0, 0, {}, 1},
        {"stays down, with the tool", 1, 1, 1, actionbytes(0, 0, 1, 0), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        int x = int(me().pos[0]), y = int(me().pos[1]);
        // The player crouches before the ceiling is built, so that the later attempt to stand is
        // the step that meets it.
        playersetcrouch(LOCAL, 1);
        if (c.ceiling)
            buildbox(x - 1, y - 1, GROUND_TOP - 3, x + 1, y + 1, GROUND_TOP - 3);
        me().usetool = c.usetool;
        handlechat(keytyped('Y'));
        EXPECT_EQ(client.chatmode, CHAT_TEAM);
        auto actions = sentof(MSG_ACTIONKEYS);
        ASSERT_EQ(int(actions.size()), c.messages);
        if (c.messages) {
            EXPECT_EQ(actions[0].bytes, c.bytes);
        }
        EXPECT_EQ(me().crouch, c.crouched);
    }
}

TEST_F(ControlTest, ChatInputHoldsSeventyNineCharacters)
{
    handlechat(keytyped('t'));
    // Six more characters than fit: the input stops at 79 letters plus the cursor, 80 in all, and
    // the surplus is dropped without disturbing the cursor at index 79.
    for (int i = 0; i < 85; i++)
        handlechat('a' + i % 26);
    EXPECT_EQ(std::strlen(client.chatinput), 80u);
    EXPECT_EQ(client.chatinput[79], '_');
    // Code 8 removes the last letter and moves the cursor back, leaving 78 letters plus the
    // cursor. Code 13 then sends the line without the cursor, hence 78 characters in the message.
    handlechat(8);
    EXPECT_EQ(std::strlen(client.chatinput), 79u);
    EXPECT_EQ(client.chatinput[78], '_');
    handlechat(13);
    auto chats = sentof(MSG_CHAT);
    ASSERT_EQ(chats.size(), 1u);
    ChatMessage m;
    ASSERT_EQ(decodechat(chats[0].bytes.data(), chats[0].bytes.size(), &m), 1);
    EXPECT_EQ(std::strlen(m.text), 78u);
    EXPECT_EQ(client.chatmode, 0);
}

TEST_F(ControlTest, EnterOnEmptyInputOnlyClosesChat)
{
    handlechat(keytyped('t'));
    handlechat('x');
    handlechat(8);
    handlechat(8); // nothing left to remove
    EXPECT_STREQ(client.chatinput, "_");
    handlechat(13);
    EXPECT_EQ(client.chatmode, 0);
    EXPECT_TRUE(sentof(MSG_CHAT).empty());
    EXPECT_EQ(soundcount("wav/chat.wav"), 0);
}

// Each line reaches the server, commands included, and plays the chat sound. What differs is the
// local echo: ordinary text appears at once, with kind 0 for all and 3 for the team, while a line
// starting with a slash is not shown.
TEST_F(ControlTest, ChatLinesAreSentAndEchoedUnlessCommands)
{
    struct Case {
        const char* typed;
        char open;
        int team;
        const char* echo; // none: not echoed
        int kind;
    } cases[] = {
        {"hello all", 't', 0, "me:hello all", 0},
        {"to my team", 'y', 1, "me:to my team", 3},
        {"/kill", 't', 0, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SetUp();
        me().team = c.team;
        // Marks the newest chat line, so that a command that wrongly echoed would be seen to
        // overwrite it.
        std::strcpy(client.chatlines[0].text, "older");
        handlechat(keytyped(c.open));
        typetext(c.typed);
        handlechat(13);
        auto chats = sentof(MSG_CHAT);
        ASSERT_EQ(chats.size(), 1u);
        uint8_t expected[MESSAGE_MAX_BYTES];
        ChatMessage m{c.open == 't' ? CHAT_ALL : CHAT_TEAM, -1, {}};
        std::strcpy(m.text, c.typed);
        size_t n = encodechat(m, expected);
        EXPECT_EQ(chats[0].bytes, std::vector<uint8_t>(expected, expected + n));
        EXPECT_EQ(soundcount("wav/chat.wav"), 1);
        if (c.echo) {
            EXPECT_STREQ(client.chatlines[0].text, c.echo);
            EXPECT_EQ(client.chatlines[0].kind, c.kind);
        } else {
            EXPECT_STREQ(client.chatlines[0].text, "older");
        }
    }
}

TEST_F(ControlTest, TypingSkipsTheRestOfTheKeyStep)
{
    handlechat(keytyped('t'));
    press(KEY_W);
    press(KEY_PAD_PLUS);
    press(KEY_COMMA);
    handlekeys();
    EXPECT_TRUE(sentof(MSG_MOVEKEYS).empty());
    EXPECT_EQ(client.teammenu, 0);
    EXPECT_EQ(client.volume, 10);
    // Pressed and released while the chat line is open. The key step has to discard this latch,
    // since the map key would otherwise act on the first step after Escape.
    press(KEY_M); // an m typed into the line
    release(KEY_M);
    handlekeys();
    press(KEY_ESCAPE);
    handlekeys();
    EXPECT_EQ(client.chatmode, 0) << "Escape leaves chat";
    handlekeys();
    EXPECT_EQ(client.mapview, 0) << "what was typed does not act later";
}

TEST_F(ControlTest, VolumeStaysWithinItsRangeAndSaysSo)
{
    struct Case {
        // The range is 0 to 10. At either end the value stays put, but the volume line is still
        // printed, so the player gets an answer to the key.
        int from, key, expected;
    } cases[] = {{0, KEY_PAD_MINUS, 0}, {5, KEY_PAD_MINUS, 4}, {10, KEY_PAD_PLUS, 10}, {9, KEY_PAD_PLUS, 10}};
    for (const Case& c : cases) {
        SetUp();
        client.volume = c.from;
        press(c.key);
        handlekeys();
        EXPECT_EQ(client.volume, c.expected);
        char line[32];
        std::snprintf(line, sizeof line, "Volume: %i", c.expected);
        EXPECT_STREQ(client.chatlines[0].text, line);
        EXPECT_EQ(client.chatlines[0].kind, 4);
        handlekeys();
        EXPECT_EQ(client.volume, c.expected) << "one step per press";
    }
}

TEST_F(ControlTest, ReloadMovesRoundsAfterTheReloadTime)
{
    me().weapon = WEAPON_SEMI; // clip size 10, 2.5 s
    me().clipammo = 5;
    me().reserveammo = 50;
    client.aiming = 1;
    press(KEY_R);
    handlekeys();
    EXPECT_FLOAT_EQ(client.reloaddoneat, client.now + 2.5f);
    EXPECT_FLOAT_EQ(client.toolreadyat, client.reloaddoneat);
    EXPECT_EQ(client.aiming, 0);
    EXPECT_EQ(soundcount("wav/gunreload.wav"), 1);
    release(KEY_R);

    settime(client.now + 2.4f);
    handlekeys();
    EXPECT_EQ(me().clipammo, 5);
    settime(client.now + 0.1f);
    handlekeys();
    EXPECT_EQ(client.reloaddoneat, 0);
    EXPECT_EQ(me().clipammo, 10);
    EXPECT_EQ(me().reserveammo, 45);
}

TEST_F(ControlTest, ReloadKeepsWhatTheReserveCannotFill)
{
    struct Case {
        int clip, reserve, tool;
        int started, clipafter, reserveafter;
    } cases[] = {
        {2, 3, TOOL_GUN, 1, 5, 0},
        {10, 50, TOOL_GUN, 0, 10, 50},
        {5, 0, TOOL_GUN, 0, 5, 0},
        {5, 50, TOOL_SPADE, 0, 5, 50},
    };
    for (const Case& c : cases) {
        SetUp();
        me().clipammo = c.clip;
        me().reserveammo = c.reserve;
        client.tool = c.tool;
        press(KEY_R);
        handlekeys();
        EXPECT_EQ(client.reloaddoneat != 0, c.started != 0);
        release(KEY_R);
        // Long enough for the reload to have ended, so rows that never started one also show that
        // no rounds move later.
        settime(client.now + 3);
        handlekeys();
        EXPECT_EQ(me().clipammo, c.clipafter);
        EXPECT_EQ(me().reserveammo, c.reserveafter);
    }
}

// The key step tells the server once the switch delay is over, with or
// without a frame drawn (the bot draws none).
TEST_F(ControlTest, ToolMessageGoesBeforeTheColourMessage)
{
    client.toolreadyat = 0;
    press(KEY_3);
    handlekeys();
    release(KEY_3);
    EXPECT_EQ(client.tool, TOOL_BLOCK);
    float changed = client.now;
    settime(changed + 0.25f);
    press(KEY_RIGHT);
    client.toolreadyat = client.now; // the colour can be chosen with the bar still showing
    handlekeys();
    release(KEY_RIGHT);
    EXPECT_EQ(client.paletteindex, 4);
    EXPECT_EQ(client.chosencolour, int(ColourPalette[4] & 0xFFFFFF));
    // The palette move has just set the ready time to changed + 0.45 s, 0.2 s after the key.
    // Putting the end of the switch back at changed + 0.5 s keeps the next two checks on either
    // side of a known moment.
    client.toolreadyat = changed + 0.5f;

    handlekeys();
    EXPECT_TRUE(sent().empty()) << "nothing before the bar is gone";
    settime(changed + 0.5f);
    handlekeys();
    ASSERT_EQ(sentof(MSG_TOOL).size(), 1u);
    // One key step sends the tool and leaves the colour for a later step, so the server knows the
    // block is in hand before it hears of its colour.
    EXPECT_TRUE(sentof(MSG_BLOCKCOLOR).empty());
    nextframe();
    handlekeys();
    ASSERT_EQ(sentof(MSG_BLOCKCOLOR).size(), 1u);

    uint8_t b[MESSAGE_MAX_BYTES];
    size_t n = encodetool(ToolMessage{-1, TOOL_BLOCK}, b);
    EXPECT_EQ(sentof(MSG_TOOL)[0].bytes, std::vector<uint8_t>(b, b + n));
    n = encodeblockcolor(BlockColorMessage{-1, int(ColourPalette[4] & 0xFFFFFF)}, b);
    EXPECT_EQ(sentof(MSG_BLOCKCOLOR)[0].bytes, std::vector<uint8_t>(b, b + n));
    nextframe();
    handlekeys();
    EXPECT_EQ(sent().size(), 2u) << "nothing left to tell";
}

TEST_F(ControlTest, AReloadHoldsAColourChangeBackUntilItIsDone)
{
    me().clipammo = 1;
    press(KEY_R);
    handlekeys();
    release(KEY_R);
    ASSERT_NE(client.reloaddoneat, 0);
    float done = client.reloaddoneat;
    // The exclusive or with a nonzero value makes the chosen colour differ from the current one
    // whatever that was, so there is a change waiting to be told.
    client.chosencolour = int(me().buildcolor ^ 0x123456);
    // Stops while the next sixtieth of a second would still fall short of the end, so no key step
    // here sees the reload finished.
    while (client.now + 1.0f / 60 < done) {
        nextframe();
        handlekeys();
    }
    EXPECT_TRUE(sentof(MSG_BLOCKCOLOR).empty());
    settime(done);
    handlekeys();
    std::vector<SentMessage> told = sentof(MSG_BLOCKCOLOR);
    ASSERT_EQ(told.size(), 1u);
    BlockColorMessage colour;
    ASSERT_TRUE(decodeblockcolor(told[0].bytes.data(), told[0].bytes.size(), &colour));
    EXPECT_EQ(colour.color, client.chosencolour);
}

// The palette acts as 8 rows of 8. Up from 3 gives 3 - 8 + 64 = 59 and down from 60 gives 68 - 64
// = 4. Left from 8 goes to 15 and right from 15 to 8, so sideways moves stay in their row. With
// -1, no entry chosen, down lands on 3.
TEST_F(ControlTest, PaletteArrowsWrap)
{
    struct Case {
        int from, key, expected;
    } cases[] = {
        {3, KEY_UP, 59}, {60, KEY_DOWN, 4}, {8, KEY_LEFT, 15}, {15, KEY_RIGHT, 8}, {-1, KEY_DOWN, 3}, {9, KEY_RIGHT, 10},
    };
    for (const Case& c : cases) {
        SetUp();
        client.tool = TOOL_BLOCK;
        client.toolreadyat = 0;
        client.paletteindex = c.from;
        press(c.key);
        handlekeys();
        EXPECT_EQ(client.paletteindex, c.expected) << c.from << " " << c.key;
        EXPECT_FLOAT_EQ(client.toolreadyat, client.now + 0.2f);
        handlekeys();
        EXPECT_EQ(client.paletteindex, c.expected) << "held: the next move waits 0.2 s";
    }
}

TEST_F(ControlTest, RightButtonSamplesTheColourInView)
{
    client.tool = TOOL_BLOCK;
    client.toolreadyat = 0;
    look(me(), 0, 0, 1); // straight down at the floor
    int x = int(me().eye[0]), y = int(me().eye[1]);
    uint32_t* word = mapcolorslot(x, y, GROUND_TOP);
    ASSERT_NE(word, nullptr);
    click(MOUSE_RIGHT);
    handlekeys();
    // The mask drops the top byte of the map word, which is not part of the colour. The index goes
    // to -1 because a sampled colour belongs to no palette entry.
    EXPECT_EQ(client.chosencolour, int(*word & 0xFFFFFF));
    EXPECT_EQ(client.paletteindex, -1);
    EXPECT_EQ(soundcount("wav/switch.wav"), 1);
}

TEST_F(ControlTest, PositionOnceASecondOrientationTenTimes)
{
    client.nextposition = client.now + 1;
    client.nextorientation = client.now + 0.1f;
    float start = client.now;
    for (int frame = 0; frame < 180; frame++) {
        // Each time is worked out from the start instead of being added up, so rounding errors do
        // not pile up over the 180 frames, which make three seconds.
        settime(start + float(frame + 1) / 60);
        handlekeys();
    }
    auto positions = sentof(MSG_POSITION);
    auto orientations = sentof(MSG_ORIENTATION);
    EXPECT_EQ(positions.size(), 2u);
    // A range and not a fixed count, because 0.1 s is six frames and float rounding can push a
    // send to the seventh: 180 / 6 is 30, while 180 / 7 is about 25.
    EXPECT_GE(orientations.size(), 22u);
    EXPECT_LE(orientations.size(), 30u);
    ASSERT_FALSE(positions.empty());
    EXPECT_EQ(positions[0].reliable, 0);
    VectorMessage v;
    ASSERT_EQ(decodeclientposition(positions[0].bytes.data(), positions[0].bytes.size(), &v), 1);
    EXPECT_EQ(v.v[0], me().pos[0]);
    EXPECT_EQ(v.v[2], me().pos[2]);
    ASSERT_EQ(decodeclientorientation(orientations[0].bytes.data(), orientations[0].bytes.size(), &v), 1);
    EXPECT_EQ(v.v[0], me().forward[0]);
}

// Joining is a fixed sequence: beginjoin opens the team menu, the team choice opens the weapon
// menu, and the weapon choice sends the one join message. Until then nothing goes to the server,
// and the view hangs 16 blocks above the ground.
TEST_F(ControlTest, JoiningPicksTeamThenWeaponAndSendsTheJoin)
{
    // The join carries the name setting, not whatever the slot held before.
    snprintf(client.name, sizeof client.name, "Zed");
    beginjoin();
    EXPECT_EQ(client.joining, 1);
    EXPECT_EQ(client.teammenu, 1);
    EXPECT_EQ(me().team, -1);
    EXPECT_EQ(me().alive, 0);
    EXPECT_FLOAT_EQ(me().eye[2], float(GROUND_TOP - 16));
    EXPECT_EQ(me().forward[1], -1);

    handlechat(keytyped('t'));
    EXPECT_EQ(client.chatmode, 0) << "no chat while joining";
    press(KEY_2);
    handlekeys();
    EXPECT_EQ(me().team, 1);
    EXPECT_EQ(client.teammenu, 0);
    EXPECT_EQ(client.weaponmenu, 1);
    // Taking the key matters because the weapon menu opens in the same step: a latch left behind
    // could pick a weapon with the press meant for the team.
    EXPECT_EQ(KeyLatch[KEY_2], 0) << "the menu takes the key";
    EXPECT_TRUE(sent().empty());

    press(KEY_1);
    handlekeys();
    EXPECT_EQ(client.weaponmenu, 0);
    ASSERT_EQ(sent().size(), 1u);
    uint8_t b[MESSAGE_MAX_BYTES];
    // Keys count from 1 and the values from 0, so key 2 gives team 1 and key 1 gives weapon 0.
    JoinMessage join{1, 0, "Zed"};
    size_t n = encodejoin(join, b);
    EXPECT_EQ(sent()[0].bytes, std::vector<uint8_t>(b, b + n));
}

TEST_F(ControlTest, TeamAndWeaponChangesOnlyForTheOtherChoice)
{
    struct Case {
        const char* name;
        int openkey, team, weapon, key;
        int sent, weaponchange, value;
    } cases[] = {
        {"blue picks blue", KEY_COMMA, 0, 0, KEY_1, 0, 0, 0},
        {"blue picks green", KEY_COMMA, 0, 0, KEY_2, 1, 0, 1},
        {"green picks blue", KEY_COMMA, 1, 0, KEY_1, 1, 0, 0},
        {"rifle picks rifle", KEY_PERIOD, 0, 0, KEY_1, 0, 0, 0},
        {"rifle picks smg", KEY_PERIOD, 0, 0, KEY_2, 1, 1, 1},
        {"smg picks rifle", KEY_PERIOD, 0, 1, KEY_1, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        me().team = c.team;
        me().weapon = c.weapon;
        press(c.openkey);
        handlekeys();
        EXPECT_EQ(client.teammenu + client.weaponmenu, 1);
        press(c.key);
        handlekeys();
        auto setups = sentof(MSG_PLAYERSETUP);
        ASSERT_EQ(int(setups.size()), c.sent);
        // A choice equal to the present one sends nothing and leaves the menu open; a real change
        // closes it.
        EXPECT_EQ(client.teammenu + client.weaponmenu, c.sent ? 0 : 1);
        if (c.sent) {
            uint8_t b[MESSAGE_MAX_BYTES];
            // One message serves both menus: the first field says whether the value is a weapon or
            // a team.
            size_t n = encodesetupchange(SetupChangeMessage{c.weaponchange, c.value}, b);
            EXPECT_EQ(setups[0].bytes, std::vector<uint8_t>(b, b + n));
            if (c.weaponchange) {
                EXPECT_EQ(me().weapon, c.value);
            }
        }
    }
}

TEST_F(ControlTest, MapKeyTogglesTheMapView)
{
    press(KEY_M);
    handlekeys();
    EXPECT_EQ(client.mapview, 1);
    handlekeys();
    EXPECT_EQ(client.mapview, 1) << "held: once per press";
    press(KEY_M);
    handlekeys();
    EXPECT_EQ(client.mapview, 0);
}

TEST_F(ControlTest, F1SavesTheMapOrSaysItCouldNot)
{
    char folder[] = "/tmp/clientplay-saveXXXXXX";
    // mkdtemp writes the final name into the array in place of the X characters, so it has to be a
    // writable array and not a pointer to a literal.
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::filesystem::path previous = std::filesystem::current_path();
    // The map is saved under a relative path, so the working folder decides where it lands. The
    // new folder is empty, which means the save has to create vxl itself.
    std::filesystem::current_path(folder);

    press(KEY_F1);
    handlekeys();
    EXPECT_STREQ(client.chatlines[0].text, "Saved map as vxl/lastsav.vxl");
    EXPECT_EQ(client.chatlines[0].kind, 4);
    // Four bytes for each map column is the floor that the saved file has to exceed.
    EXPECT_GT(std::filesystem::file_size("vxl/lastsav.vxl"), uintmax_t(MAP_COLUMNS) * 4);

    // A folder where the file should be: nothing can be written.
    std::filesystem::remove("vxl/lastsav.vxl");
    std::filesystem::create_directory("vxl/lastsav.vxl");
    press(KEY_F1);
    handlekeys();
    EXPECT_STREQ(client.chatlines[0].text, "Could not save map as vxl/lastsav.vxl");

    // The working folder belongs to the whole process, so it is put back for later tests, and
    // before the temporary folder is removed.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
}

TEST_F(ControlTest, ResetToolsAfterSpawn)
{
    client.tool = TOOL_SPADE;
    client.paletteindex = 17;
    // All three are set so that the sum of zero at the end shows that each was cleared along with
    // the running reload.
    client.aiming = client.tumbling = client.mapview = 1;
    client.reloaddoneat = 3;
    resettools();
    EXPECT_EQ(client.tool, TOOL_GUN);
    EXPECT_EQ(client.paletteindex, 3);
    EXPECT_EQ(client.chosencolour, 0x6F6F6F);
    EXPECT_FLOAT_EQ(client.toolreadyat, client.now + 0.5f);
    EXPECT_EQ(client.reloaddoneat + client.aiming + client.tumbling + client.mapview, 0);
}
