// Chat typing in the key step: opening the input, editing it, sending it.
#include "client/play/chattyping.h"

#include <cstdio>
#include <cstring>

#include "client/hud/hudchat.h"
#include "client/play/bindings.h"
#include "client/play/control.h"
#include "client/play/keynames.h"
#include "client/play/localplayer.h"
#include "client/play/outgoing.h"
#include "client/session/clientstate.h"
#include "net/protocol.h"
#include "platform/sound.h"

namespace {

constexpr char CURSOR = '_';
constexpr int BACKSPACE = 8;
constexpr int ENTER = 13;

// Needs a line that ends in the cursor, which it cuts off for good; the caller closes the input
// afterwards.
void sendtyped(PlayerState* p)
{
    size_t length = std::strlen(client.chatinput);
    client.chatinput[length - 1] = 0; // the cursor
    const char* text = client.chatinput;
    sendchat(client.chatmode, text);
    // A line starting with a slash is sent but not echoed into the local chat.
    if (text[0] != '/' && p) {
        char line[CHAT_LINE_BYTES];
        std::snprintf(line, sizeof line, "%s:%s", p->name, text);
        addchatline(line, client.chatmode == CHAT_ALL ? p->team : p->team + 2);
    }
    playsound2d("wav/chat.wav", -700);
}

void typecharacter(int ch, PlayerState* p)
{
    size_t length = std::strlen(client.chatinput); // with the cursor
    if (ch == BACKSPACE) {
        // A length of 1 is the cursor alone, with nothing to delete. From "ab_" the cursor moves
        // onto the b, leaving "a_".
        if (length > 1) {
            client.chatinput[length - 2] = CURSOR;
            client.chatinput[length - 1] = 0;
        }
    } else if (ch == ENTER) {
        if (length > 1)
            sendtyped(p);
        // Enter closes the input even when nothing was typed and so nothing sent.
        client.chatmode = 0;
    } else if (ch >= 32 && ch != 127 && length - 1 < CHAT_INPUT_CHARS) {
        // The character replaces the cursor, which moves one on. At the limit this writes up to
        // index CHAT_INPUT_CHARS + 1, so the buffer needs two bytes beyond the typed characters.
        client.chatinput[length - 1] = char(ch);
        client.chatinput[length] = CURSOR;
        client.chatinput[length + 1] = 0;
    }
}

// A key opens the line by its typed event, which is then not typed; a mouse
// button by its press.
int opens(uint32_t event, int action)
{
    if (actioninput(action) < INPUT_MOUSE1)
        return eventisaction(event, action);
    return actionpressed(action);
}

} // namespace

int handlechat(uint32_t event)
{
    PlayerState* p = localstate();
    int ch = int(event & 0xFF);
    if (client.chatmode) {
        // An event without a character types nothing but still counts as handled while the line is
        // open.
        if (ch)
            typecharacter(ch, p);
        return 1;
    }
    if (client.joining)
        return 0;
    int mode = 0;
    if (opens(event, ACTION_CHAT))
        mode = CHAT_ALL;
    else if (opens(event, ACTION_TEAMCHAT))
        mode = CHAT_TEAM;
    if (!mode)
        return 0;
    client.chatmode = mode;
    // An empty line is the cursor alone, never an empty string: the editing code indexes from
    // length - 1.
    client.chatinput[0] = CURSOR;
    client.chatinput[1] = 0;
    if (p)
        stopinputs(*p);
    return 1;
}
