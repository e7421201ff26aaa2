// The player's settings: bind lines into the binding table, the actions read
// through it, and the sensitivity key.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "client/play/bindings.h"
#include "client/play/control.h"
#include "client/play/keynames.h"
#include "client/play/keys.h"
#include "client/session/settings.h"
#include "gamefiles.h"
#include "net/messages.h"
#include "platform/input.h"
#include "playfixture.h"
#include "simulation/weapons.h"

namespace {

// One expected entry of the binding table: after the text is read, actioninput(action) must give
// input. Keyboard codes such as 0xC8 and mouse inputs such as INPUT_MOUSE3 share the one number.
struct Bound {
    int action, input;
};

// Reads the bind lines of text; answers what was reported.
std::string readbindtext(const std::string& text, int* ignored)
{
    ScratchFolder folder;
    folder.write("config.ini", text);
    char* report = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&report, &size);
    *ignored = readbindings("config.ini", f);
    // Closing the stream is what brings report and size up to date, so the string is built after
    // it and not before. The buffer then belongs to the caller, hence the free once its text is
    // copied.
    fclose(f);
    std::string out(report, size);
    free(report);
    return out;
}

TEST(Bindings, BindLinesBindTheirActionsAndBadOnesAreReportedOnceAndIgnored)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<Bound> bound;          // checked after reading
        // The whole text is compared, line number included. The bad key that ends in \r\n shows
        // that the carriage return must not reach the report.
        std::vector<std::string> reported; // one report line each, in order
    } cases[] = {
        {"keys, buttons and the wheel by name, letters in either case",
         "name Deckard\nbind forward UP\nbind jump mouse3\nbind nexttool e\nbind fire KP_0\n",
         {{ACTION_FORWARD, 0xC8}, {ACTION_JUMP, INPUT_MOUSE3}, {ACTION_NEXTTOOL, 0x12}, {ACTION_FIRE, 0x52},
          {ACTION_BACK, 0x1F}},
         {}},
        {"an unknown action", "bind fly SPACE\nbind back DOWN\n", {{ACTION_BACK, 0xD0}},
         {"config.ini line 1: bind fly SPACE: no such action; ignored\n"}},
        {"an unknown key keeps the default", "bind jump HYPERSPACE\r\n", {{ACTION_JUMP, 0x39}},
         {"config.ini line 1: bind jump HYPERSPACE: no such key; ignored\n"}},
        {"missing and extra words", "bind\nbind jump\nbind jump SPACE now\nbind  reload  T \n",
         {{ACTION_JUMP, 0x39}, {ACTION_RELOAD, 0x14}},
         {"config.ini line 1: bind: write bind ACTION KEY; ignored\n",
          "config.ini line 2: bind jump: write bind ACTION KEY; ignored\n",
          "config.ini line 3: bind jump SPACE now: write bind ACTION KEY; ignored\n"}},
        {"the first line of an action wins, as for every key", "bind map N\nbind map B\n", {{ACTION_MAP, 0x31}},
         {"config.ini line 2: bind map B: the action is bound on an earlier line; ignored\n"}},
        {"not bind lines", "binds forward UP\n#bind forward UP\nBind forward UP\n", {{ACTION_FORWARD, 0x11}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without the defaults back in place, a case would see the keys of the case before. The
        // first case relies on this: it expects ACTION_BACK at 0x1F though its text does not bind
        // it.
        resetbindings();
        int ignored = 0;
        std::string report = readbindtext(c.text, &ignored);
        std::string expected;
        for (const std::string& line : c.reported)
            expected += line;
        EXPECT_EQ(report, expected);
        // The count and the report must agree: one ignored line gives one report line, and lines
        // that are not bind lines add to neither.
        EXPECT_EQ(ignored, int(c.reported.size()));
        for (const Bound& b : c.bound)
            EXPECT_EQ(actioninput(b.action), b.input) << actionname(b.action);
    }
    // The table outlives the test, so the defaults are put back for whatever runs next.
    resetbindings();
}

// Goes from number to word and back for actions and for their default inputs. Two actions sharing
// a word would fail, since actionofname can answer just one of them.
TEST(Bindings, EveryActionHasADistinctWordAndANamedDefault)
{
    resetbindings();
    for (int a = 0; a < ACTION_COUNT; a++) {
        SCOPED_TRACE(actionname(a));
        EXPECT_EQ(actionofname(actionname(a)), a);
        // Fatal on null, because the next line hands this name on to inputofname.
        ASSERT_NE(inputname(actioninput(a)), nullptr);
        EXPECT_EQ(inputofname(inputname(actioninput(a))), actioninput(a));
    }
    EXPECT_EQ(actionofname("Forward"), -1) << "action words are written in small letters";
    EXPECT_STREQ(actionkeyname(ACTION_CROUCH), "LCTRL");
    EXPECT_STREQ(actionkeyname(ACTION_FIRE), "MOUSE1");
}

using ReboundControls = PlayFixture;

// Rebinds three actions, then checks for the first two that the default input does nothing and the
// new one works.
TEST_F(ReboundControls, TheBoundInputDrivesTheActionAndTheOldKeyNoLonger)
{
    bindaction(ACTION_FORWARD, 0xC8); // the up arrow
    bindaction(ACTION_JUMP, INPUT_MOUSE3);
    bindaction(ACTION_NEXTTOOL, 0x12); // E
    press(KEY_W);
    handlekeys();
    EXPECT_TRUE(sentof(MSG_MOVEKEYS).empty()) << "W moves no more";
    // No handlekeys runs between this release and the next press, so the single message counted
    // below belongs to the up arrow.
    release(KEY_W);

    press(0xC8);
    handlekeys();
    ASSERT_EQ(sentof(MSG_MOVEKEYS).size(), 1u);
    EXPECT_EQ(me().moveforward, 1);
    release(0xC8);

    press(KEY_SPACE);
    handlekeys();
    EXPECT_EQ(me().jump, 0) << "Space jumps no more";
    click(2); // the middle button
    handlekeys();
    EXPECT_EQ(me().jump, 1);

    int tool = client.tool;
    // Clears the ready time so that no earlier wait holds back the change of tool.
    client.toolreadyat = 0;
    press(0x12);
    handlekeys();
    EXPECT_NE(client.tool, tool) << "E turns to the next tool as the wheel did";
    resetbindings();
}

// Values are kept as whole hundredths: 0.333 becomes 33 and is written 0.33. Out of range values
// move to the nearer end, so 0.01 gives 10 and 25 gives 1000. Text that is not a number to its end
// falls back to 100, so 1.5x does not count as 150.
TEST(ClientSettings, SensitivityIsADecimalKeptWithinItsRange)
{
    struct Case {
        const char* config;
        int sensitivity; // hundredths
        const char* text; // as the options screen writes it
    } cases[] = {
        {"", 100, "1.00"},          {"sensitivity 1.5\n", 150, "1.50"}, {"sensitivity 2\n", 200, "2.00"},
        {"sensitivity 0.333\n", 33, "0.33"}, {"sensitivity 0.01\n", 10, "0.10"}, {"sensitivity 25\n", 1000, "10.00"},
        {"sensitivity fast\n", 100, "1.00"}, {"sensitivity 1.5x\n", 100, "1.00"}, {"sensitivity nan\n", 100, "1.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        ScratchFolder folder;
        folder.write("config.ini", c.config);
        ClientSettings s = readclientsettings();
        EXPECT_EQ(s.sensitivity, c.sensitivity);
        char text[16];
        ASSERT_TRUE(settingtext(s, "sensitivity", text, sizeof text));
        EXPECT_STREQ(text, c.text);
    }
}

} // namespace
