// The chat history: six lines, newest first, each shown for ten seconds.
#include "client/hud/hudchat.h"

#include <cstring>

#include "client/hud/hudparts.h"
#include "render/draw2d.h"
#include "render/render.h"

namespace {

constexpr float CHAT_LINE_SECONDS = 10.0f;
constexpr uint32_t CHAT_COLOURS[] = {0xCCCCFF, 0xCCFFCC, 0x0000FF, 0x00FF00, 0xFF0000};
constexpr int CHAT_KINDS = int(sizeof CHAT_COLOURS / sizeof CHAT_COLOURS[0]);
constexpr int CHAT_LEFT = 12;

} // namespace

void addchatline(const char* text, int kind)
{
    memmove(&client.chatlines[1], &client.chatlines[0], sizeof(ChatLine) * (CHAT_LINES - 1));
    ChatLine& line = client.chatlines[0];
    size_t length = text ? strnlen(text, CHAT_LINE_BYTES - 1) : 0;
    memcpy(line.text, text ? text : "", length);
    line.text[length] = 0;
    // A kind no line can have is shown like a message to all.
    line.kind = kind >= 0 && kind < CHAT_KINDS ? kind : 0;
    line.expiry = client.now + CHAT_LINE_SECONDS;
}

void drawchat()
{
    int unit = hudunit();
    int y0 = yres - 100 * unit, left = CHAT_LEFT * unit;
    if (client.chatmode)
        hudtext(left, y0, 0xFFFFFF, client.chatinput);
    for (int k = 0; k < CHAT_LINES; k++) {
        ChatLine& line = client.chatlines[k];
        if (line.expiry <= client.now)
            line.text[0] = 0;
        else
            hudtext(left, y0 + 10 * unit * (k + 1), CHAT_COLOURS[line.kind], line.text);
    }
}
