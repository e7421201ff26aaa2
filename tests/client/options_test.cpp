// The options screen in process: its rows' changes and the lines they write,
// and the screen driven by keys in play, writing config.ini on closing.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "client/menu/options.h"
#include "client/menu/optionsrows.h"
#include "client/play/bindings.h"
#include "client/play/control.h"
#include "client/play/keynames.h"
#include "client/play/keys.h"
#include "client/session/settings.h"
#include "gamefiles.h"
#include "net/messages.h"
#include "platform/input.h"
#include "playfixture.h"

namespace {

std::string value(const OptionsModel& m, int row)
{
    char text[48];
    optionvalue(m, row, text, sizeof text);
    return text;
}

// Puts each change into the form of a config.ini line, name and value with a space between. The
// resolution row gives two of them, xres and yres.
std::vector<std::string> changes(const OptionsModel& m)
{
    OptionChange out[OPTION_ROWS];
    int n = optionschanges(m, out, OPTION_ROWS);
    std::vector<std::string> lines;
    for (int i = 0; i < n; i++)
        lines.push_back(std::string(out[i].name) + " " + out[i].value);
    return lines;
}

TEST(OptionsRows, StepsStayInRangeAndOnlyChangesAreWritten)
{
    // A sensitivity step is 0.05, so two give 1.10, and 30 steps down from 1.00 would pass the
    // lower limit. The windowed row is stepped up twice and still reads "on": it stops at its end
    // and does not wrap round.
    struct Case {
        const char* name;
        int row;
        std::vector<int> steps;
        std::string shown;
        std::vector<std::string> written;
    } cases[] = {
        {"sensitivity up", ROW_SENSITIVITY, {1, 1}, "1.10", {"sensitivity 1.10"}},
        {"sensitivity stops at 0.10", ROW_SENSITIVITY, std::vector<int>(30, -1), "0.10", {"sensitivity 0.10"}},
        {"there and back writes nothing", ROW_VOLUME, {-1, 1}, "10", {}},
        {"volume stops at 10", ROW_VOLUME, {1}, "10", {}},
        {"invert", ROW_INVERTY, {1}, "on", {"inverty 1"}},
        {"threads", ROW_THREADS, {-1}, "1", {"threads 1"}},
        {"the desktop is first of the sizes", ROW_RESOLUTION, {-1}, "desktop", {"xres 0", "yres 0"}},
        {"sizes in order", ROW_RESOLUTION, {1, 1}, "1280 x 720", {"xres 1280", "yres 720"}},
        {"windowed", ROW_WINDOWED, {1, 1}, "on", {"windowed 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The key bindings are global and not part of ClientSettings, so they are reset
        // separately.
        resetbindings();
        ClientSettings s = defaultclientsettings(); // 800 x 600, volume 10
        // A fixed number, as the default varies with the machine; from 2 the step down to 1 is a
        // change everywhere.
        s.threads = 2;
        OptionsModel m;
        optionsbegin(&m, s);
        for (int step : c.steps)
            optionstep(&m, c.row, step);
        EXPECT_EQ(value(m, c.row), c.shown);
        EXPECT_EQ(changes(m), c.written);
    }
}

// By number of pixels 1440 x 900 lies between its two neighbours: 1049088, 1296000 and 1310720.
// The next size up is therefore 1280 x 1024, although it is narrower.
TEST(OptionsRows, ASizeOutsideTheListStepsToItsNeighbours)
{
    OptionsModel m;
    ClientSettings s = defaultclientsettings();
    s.xres = 1440;
    s.yres = 900;
    optionsbegin(&m, s);
    EXPECT_EQ(value(m, ROW_RESOLUTION), "1440 x 900");
    optionstep(&m, ROW_RESOLUTION, 1);
    EXPECT_EQ(value(m, ROW_RESOLUTION), "1280 x 1024");
    // Begins again from 1440 x 900, because the first step has moved the model to a listed size.
    optionsbegin(&m, s);
    optionstep(&m, ROW_RESOLUTION, -1);
    EXPECT_EQ(value(m, ROW_RESOLUTION), "1366 x 768");
}

// The two actions swap keys, so neither is left without one, and both lines have to be written.
// The live binding still has SPACE (0x39) for jump, since optionbind changes the model alone.
TEST(OptionsRows, ABindingTakenFromAnotherActionGivesItTheOldKey)
{
    resetbindings();
    OptionsModel m;
    optionsbegin(&m, defaultclientsettings());
    optionbind(&m, bindingrow(ACTION_JUMP), 0x11); // W, the forward key
    EXPECT_EQ(value(m, bindingrow(ACTION_JUMP)), "W");
    EXPECT_EQ(value(m, bindingrow(ACTION_FORWARD)), "SPACE");
    EXPECT_EQ(changes(m), (std::vector<std::string>{"bind forward SPACE", "bind jump W"}));
    EXPECT_EQ(actioninput(ACTION_JUMP), 0x39) << "the model binds nothing itself";
}

// Binary mode keeps line ends as they are, so the comparison covers the exact bytes of the file.
std::string readtext(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

using OptionsScreen = PlayFixture;

TEST_F(OptionsScreen, KeysChangeTheSettingsAtOnceAndClosingWritesThem)
{
    ScratchFolder folder;
    folder.write("config.ini", "# mine\nname Deckard\nsensitivity 1\nxres 0\n");
    // The screen starts from these settings, so they must be read from the scratch file before it
    // is opened.
    playersettings = readclientsettings();
    // A held movement gives the opening screen something to stop, and the stop has to reach the
    // server as one MSG_MOVEKEYS message.
    me().moveforward = 1;

    press(0x18); // O
    handlekeys();
    ASSERT_TRUE(optionsshown());
    EXPECT_EQ(me().moveforward, 0) << "the player stops";
    ASSERT_EQ(sentof(MSG_MOVEKEYS).size(), 1u);

    press(KEY_RIGHT); // sensitivity 1.05
    handlekeys();
    // The selection starts on row 0, the sensitivity, so as many presses of Down as the row's
    // number lead to the jump binding.
    for (int i = 0; i < bindingrow(ACTION_JUMP); i++) {
        press(KEY_DOWN);
        handlekeys();
    }
    press(KEY_W); // held from before the wait: not the new key
    press(0x1C);  // Enter: wait for the key
    handlekeys();
    press(0x24); // J
    handlekeys();
    EXPECT_EQ(actioninput(ACTION_JUMP), 0x24) << "the binding applies at once";
    EXPECT_EQ(readtext("config.ini"), "# mine\nname Deckard\nsensitivity 1\nxres 0\n") << "written on closing";

    press(KEY_ESCAPE);
    handlekeys();
    EXPECT_FALSE(optionsshown());
    // The sensitivity is replaced in its own line and the new binding is added at the end; the
    // remark, the name and xres stay as they were.
    EXPECT_EQ(readtext("config.ini"), "# mine\nname Deckard\nsensitivity 1.05\nxres 0\nbind jump J\n");
    EXPECT_STREQ(client.chatlines[0].text, "Options saved in config.ini");
    EXPECT_EQ(client.volume, 10) << "Escape closed the screen and did nothing else";

    press(0x24);
    handlekeys();
    EXPECT_EQ(me().jump, 1) << "J jumps";
    // Bindings and settings are globals that outlive the fixture, so they are put back for later
    // tests.
    resetbindings();
    playersettings = defaultclientsettings();
}

} // namespace
