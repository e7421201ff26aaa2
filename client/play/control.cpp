// Step 10 of the frame (the keys) and the held-key flags of the local player.
#include "client/play/control.h"

#include <cerrno>
#include <cstdio>
#include <initializer_list>
#include <sys/stat.h>

#include "client/hud/hudchat.h"
#include "client/hud/hudmap.h"
#include "client/menu/options.h"
#include "client/play/bindings.h"
#include "client/play/chattyping.h"
#include "client/play/keys.h"
#include "client/play/localplayer.h"
#include "client/play/menus.h"
#include "client/play/outgoing.h"
#include "client/play/toolchoice.h"
#include "client/session/clientstate.h"
#include "client/session/session.h"
#include "platform/sound.h"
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
    if (actiontaken(ACTION_VOLUMEDOWN))
        step = -1;
    else if (actiontaken(ACTION_VOLUMEUP))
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
    if (!actiontaken(ACTION_MAP))
        return;
    if (client.mapview) {
        client.mapview = 0;
    } else {
        buildmapimage();
        client.mapview = 1;
    }
}

// Crouching is at once; standing up needs head room.
void crouchandwalk(PlayerState& p, int local)
{
    if (actionheld(ACTION_CROUCH)) {
        if (!p.crouch) {
            p.crouch = 1;
            if (!p.airborne)
                p.pos[2] += 0.9f;
        }
    } else if (p.crouch) {
        if (playertryuncrouch(local))
            p.crouch = 0;
    } else {
        p.walk = actionheld(ACTION_WALK) || client.aiming;
    }
}

// One pair of opposite movement actions: answers the change mark (0 none,
// 1 a key went down, 2 both released).
int movepair(int actiona, int actionb, int& flaga, int& flagb)
{
    int mark = 0;
    if (actionheld(actiona)) {
        if (!flaga)
            mark = 1;
        flaga = 1;
        flagb = 0;
    } else if (actionheld(actionb)) {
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
    // The keys of the menus and of leaving the chat are fixed.
    for (int key : {KEY_ESCAPE, KEY_1, KEY_2})
        KeyLatch[key] &= 1;
    forgetactionpresses();
}

namespace {

void keystep()
{
    if (optionsshown()) {
        optionskeys();
        return;
    }
    if (!client.chatmode && actiontaken(ACTION_OPTIONS)) {
        openoptions();
        if (PlayerState* p = localstate())
            stopinputs(*p);
        return;
    }
    // While the chat line is open every key types, but Escape closes it.
    if (client.chatmode && keytaken(KEY_ESCAPE))
        client.chatmode = 0;
    else if (!client.chatmode && actiontaken(ACTION_QUIT))
        sessionend(SESSION_LEFT_TEXT); // the program's modes decide what follows
    else if (!client.chatmode && actiontaken(ACTION_SAVEMAP))
        savemap();
    // A spectator types no chat, joins no team and holds no tool; its
    // cameras take their keys when its frame is drawn (client/watch/).
    if (session.spectating) {
        changevolume();
        return;
    }
    if (handlechat(nexttextevent()))
        return;
    handlemenus();
    changevolume();
    // A tap of the help key puts away the controls shown after the first
    // spawn; held, it shows them.
    if (actiontaken(ACTION_HELP))
        client.combat.helpuntil = 0;
    PlayerState* p = localstate();
    if (!p) {
        togglemapview(); // the free camera has the full map, and no tool
        return;
    }
    if (!p->alive || client.joining)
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

    p->usetool = actiondown(ACTION_FIRE) && ready && !reloading && !(client.tool == TOOL_GUN && p->clipammo == 0);

    if (!p->airborne && actiontaken(ACTION_JUMP)) {
        client.aiming = 0;
        p->jump = 1;
    } else if (actionpressed(ACTION_AIM) && client.tool == TOOL_GUN && ready && !reloading) {
        client.aiming = client.aiming || p->airborne ? 0 : 1;
    }
    crouchandwalk(*p, local);

    if (before[0] != p->usetool || before[1] != p->jump || before[2] != p->crouch || before[3] != p->walk)
        sendactionkeys(p->usetool, p->jump, p->crouch, p->walk);

    int mark = movepair(ACTION_FORWARD, ACTION_BACK, p->moveforward, p->moveback);
    int sidemark = movepair(ACTION_LEFT, ACTION_RIGHT, p->moveleft, p->moveright);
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

void stopinputs(PlayerState& p)
{
    if (p.moveforward || p.moveback || p.moveleft || p.moveright) {
        p.moveforward = p.moveback = p.moveleft = p.moveright = 0;
        sendmovekeys(p);
    }
    if (!(p.usetool || p.jump || p.crouch || p.walk))
        return;
    int others = p.usetool || p.jump || p.walk;
    if (p.crouch && playertryuncrouch(client.localplayer))
        p.crouch = 0;
    if (others || !p.crouch)
        sendactionkeys(0, 0, p.crouch, 0);
    p.usetool = p.jump = p.walk = 0;
}
