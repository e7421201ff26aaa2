// Step 10 of the frame (the keys) and the held-key flags of the local player.
#include "client/play/control.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

#include "client/hud/hudchat.h"
#include "client/hud/hudmap.h"
#include "client/play/chattyping.h"
#include "client/play/keys.h"
#include "client/play/localplayer.h"
#include "client/play/menus.h"
#include "client/play/outgoing.h"
#include "client/play/toolchoice.h"
#include "client/session/clientstate.h"
#include "client/session/session.h"
#include "platform/sound.h"
#include "platform/window.h"
#include "simulation/weapons.h"
#include "world/mapfile.h"

namespace {

constexpr const char* SAVE_PATH = "vxl/lastsav.vxl";
constexpr int SYSTEM_CHAT = 4;

// Writes the map beside the program. A save that did not reach the disk says
// so instead of claiming success.
void savemap()
{
    if (mkdir("vxl", 0777) != 0 && errno != EEXIST) {
        addchatline("Could not save map as vxl/lastsav.vxl", SYSTEM_CHAT);
        return;
    }
    FILE* file = std::fopen(SAVE_PATH, "wb");
    int saved = file && mapsave(file);
    addchatline(saved ? "Saved map as vxl/lastsav.vxl" : "Could not save map as vxl/lastsav.vxl", SYSTEM_CHAT);
}

void changevolume()
{
    int step = 0;
    if (keytaken(KEY_PAD_MINUS))
        step = -1;
    else if (keytaken(KEY_PAD_PLUS))
        step = 1;
    if (!step)
        return;
    client.volume += step;
    if (client.volume < 0)
        client.volume = 0;
    if (client.volume > 10)
        client.volume = 10;
    setmastervolume(client.volume);
    char line[32];
    std::snprintf(line, sizeof line, "Volume: %i", client.volume);
    addchatline(line, SYSTEM_CHAT);
}

// Position once a second, orientation ten times a second, never both.
void sendplace(const PlayerState& p)
{
    if (client.now > client.nextposition) {
        sendposition(p.pos);
        client.nextposition = client.now + 1;
    } else if (client.now > client.nextorientation) {
        sendorientation(p.forward);
        client.nextorientation = client.now + 0.1f;
    }
}

void togglemapview()
{
    if (!keytaken(KEY_M))
        return;
    if (client.mapview) {
        client.mapview = 0;
    } else {
        buildmapimage();
        client.mapview = 1;
    }
}

// Left Ctrl crouches at once; standing up needs head room.
void crouchandwalk(PlayerState& p, int local)
{
    if (keyheld(KEY_LCTRL)) {
        if (!p.crouch) {
            p.crouch = 1;
            if (!p.airborne)
                p.pos[2] += 0.9f;
        }
    } else if (p.crouch) {
        if (playertryuncrouch(local))
            p.crouch = 0;
    } else {
        p.walk = keyheld(KEY_LSHIFT) || client.aiming;
    }
}

// One pair of opposite movement keys: answers the change mark (0 none,
// 1 a key went down, 2 both released).
int movepair(int keya, int keyb, int& flaga, int& flagb)
{
    int mark = 0;
    if (keyheld(keya)) {
        if (!flaga)
            mark = 1;
        flaga = 1;
        flagb = 0;
    } else if (keyheld(keyb)) {
        if (!flagb)
            mark = 1;
        flagb = 1;
        flaga = 0;
    } else if (flaga || flagb) {
        flaga = flagb = 0;
        mark = 2;
    }
    return mark;
}

} // namespace

// A tap counts in the frame it arrives in: one that no step took (typed
// into the chat, or made while dead or joining) is forgotten, as a key that
// is no longer held would be.
void forgettaps()
{
    static constexpr int CONTROL_KEYS[] = {
        KEY_ESCAPE, KEY_1, KEY_2, KEY_3, KEY_4, KEY_5, KEY_W, KEY_R, KEY_LCTRL, KEY_A, KEY_S, KEY_D,
        KEY_LSHIFT, KEY_M, KEY_COMMA, KEY_PERIOD, KEY_SPACE, KEY_F1, KEY_PAD_MINUS, KEY_PAD_PLUS,
        KEY_UP, KEY_LEFT, KEY_RIGHT, KEY_DOWN,
    };
    for (int key : CONTROL_KEYS)
        KeyLatch[key] &= 1;
    MouseLatch[MOUSE_LEFT] &= 1;
    MouseLatch[MOUSE_RIGHT] &= 1;
}

namespace {

void keystep()
{
    if (keytaken(KEY_ESCAPE)) {
        if (client.chatmode)
            client.chatmode = 0;
        else
            sessionend(SESSION_LEFT_TEXT);
    } else if (keytaken(KEY_F1)) {
        savemap();
    }
    if (handlechat(int(nexttextevent() & 0xFF)))
        return;
    handlemenus();
    changevolume();
    PlayerState* p = localstate();
    if (!p || !p->alive || client.joining)
        return;
    sendplace(*p);
    choosetool();
    sendinputs();
    togglemapview();
    handlereload();
    choosecolour();
}

} // namespace

void handlekeys()
{
    keystep();
    sendtoolstate();
    forgettaps();
    client.usedlast = 0;
}

void sendinputs()
{
    PlayerState* p = localstate();
    if (!p)
        return;
    int local = client.localplayer;
    int ready = client.now >= client.toolreadyat;
    int reloading = client.reloaddoneat != 0;
    int before[4] = {p->usetool, p->jump, p->crouch, p->walk};

    p->usetool = mousedown(MOUSE_LEFT) && ready && !reloading && !(client.tool == TOOL_GUN && p->clipammo == 0);

    if (!p->airborne && keytaken(KEY_SPACE)) {
        client.aiming = 0;
        p->jump = 1;
    } else if (mousepressed(MOUSE_RIGHT) && client.tool == TOOL_GUN && ready && !reloading) {
        client.aiming = client.aiming || p->airborne ? 0 : 1;
    }
    crouchandwalk(*p, local);

    if (before[0] != p->usetool || before[1] != p->jump || before[2] != p->crouch || before[3] != p->walk)
        sendactionkeys(p->usetool, p->jump, p->crouch, p->walk);

    int mark = movepair(KEY_W, KEY_S, p->moveforward, p->moveback);
    int sidemark = movepair(KEY_A, KEY_D, p->moveleft, p->moveright);
    if (sidemark)
        mark = sidemark;
    if (mark) {
        sendmovekeys(*p);
        if (mark == 1)
            p->nextfootstep = client.now + 0.256f;
    }
}

void sendtoolstate()
{
    PlayerState* p = localstate();
    if (!p || !p->alive || client.joining || client.now < client.toolreadyat)
        return;
    if (p->tool != client.tool) {
        p->tool = client.tool;
        playersetheldmodel(client.localplayer, client.tool);
        sendtool(client.tool);
    } else if (p->buildcolor != client.chosencolour) {
        p->buildcolor = client.chosencolour;
        sendblockcolor(client.chosencolour);
    }
}
