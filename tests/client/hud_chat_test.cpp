// The chat history: newest first, six lines, ten seconds each; the input line.
#include <string>

#include "client/hud/hud.h"
#include "client/hud/hudchat.h"
#include "hudscreen.h"

namespace {

class HudChat : public HudScreen {};

TEST_F(HudChat, SeventhLinePushesOutTheOldest)
{
    for (int i = 1; i <= 7; i++)
        addchatline(("line " + std::to_string(i)).c_str(), i % 5);
    for (int k = 0; k < CHAT_LINES; k++) {
        EXPECT_EQ(std::string(client.chatlines[k].text), "line " + std::to_string(7 - k)) << k;
        EXPECT_EQ(client.chatlines[k].kind, (7 - k) % 5) << k;
    }
}

TEST_F(HudChat, LongLinesAreCutAndUnknownKindsShowAsChatToAll)
{
    std::string longtext(200, 'x');
    addchatline(longtext.c_str(), 9);
    EXPECT_EQ(std::string(client.chatlines[0].text), std::string(95, 'x'));
    EXPECT_EQ(client.chatlines[0].kind, 0);
    // A null text still takes a slot, as an empty line, and a negative kind falls back to 0 just
    // as 9 does.
    addchatline(nullptr, -1);
    EXPECT_EQ(std::string(client.chatlines[0].text), "");
    EXPECT_EQ(client.chatlines[0].kind, 0);
}

TEST_F(HudChat, LinesShowInTheirColoursAndVanishAfterTenSeconds)
{
    const uint32_t colours[] = {0xCCCCFF, 0xCCFFCC, 0x0000FF, 0x00FF00, 0xFF0000};
    // The oldest line is added at 50 and ends at 60, the other five at 55 and end at 65, so at
    // 59.9 all six are still drawn.
    client.now = 50.0f;
    addchatline("oldest", 4);
    client.now = 55.0f;
    for (int kind = 0; kind < 5; kind++)
        addchatline(("kind " + std::to_string(kind)).c_str(), kind);
    client.chatmode = 1;
    strcpy(client.chatinput, "hello_");

    client.now = 59.9f;
    drawhud(chooseview());
    // The input line is at y 500, the newest chat line at 510, and each older one 10 lower, down
    // to 560.
    const int y0 = 600 - 100;
    EXPECT_TRUE(textat(12, y0, "hello_", 0xFFFFFF));
    for (int k = 0; k < 5; k++) {
        std::string text = "kind " + std::to_string(4 - k);
        EXPECT_TRUE(textat(12, y0 + 10 * (k + 1), text.c_str(), colours[4 - k])) << text;
    }
    EXPECT_TRUE(textat(12, y0 + 60, "oldest", 0xFF0000));

    // Ten seconds after it was added, the oldest line is gone for good.
    client.now = 60.0f;
    client.chatmode = 0;
    // Without clearing, pixels of the earlier drawing would be counted as lines still shown.
    clearscreen();
    drawhud(chooseview());
    EXPECT_EQ(count(0, y0, 300, y0 + 8, 0xFFFFFF), 0) << "no input line when not typing";
    EXPECT_EQ(count(0, y0 + 60, 300, y0 + 68, 0xFF0000), 0);
    // Expiry empties the stored text too, not just the picture.
    EXPECT_EQ(std::string(client.chatlines[5].text), "");
    EXPECT_TRUE(textat(12, y0 + 10, "kind 4", colours[4]));
    client.now = 65.0f;
    clearscreen();
    drawhud(chooseview());
    for (int k = 0; k < CHAT_LINES; k++)
        EXPECT_EQ(client.chatlines[k].text[0], 0) << k;
    // The area covers the input line and all six chat lines, and every pixel must be background.
    EXPECT_EQ(count(0, y0, 300, y0 + 70, BACKGROUND), 300 * 70);
}

} // namespace
