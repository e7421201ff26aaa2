#pragma once
// The binding table: which input (client/play/keynames.h) works each action
// of the controls, and the reads the controls make through it. The game's
// code asks for actions, never for raw keys; the fixed keys of typing and
// menus (Enter, Backspace, Escape leaving chat or a screen, 1 and 2 in the
// team and weapon menus) stay what they are.
#include <cstdint>

enum Action {
    ACTION_FORWARD, ACTION_BACK, ACTION_LEFT, ACTION_RIGHT,
    ACTION_JUMP, ACTION_CROUCH, ACTION_WALK,
    ACTION_FIRE, ACTION_AIM, ACTION_RELOAD,
    ACTION_SPADE, ACTION_PICKAXE, ACTION_BLOCK, ACTION_GUN, ACTION_GRENADE,
    ACTION_NEXTTOOL, ACTION_PREVTOOL,
    ACTION_COLOURUP, ACTION_COLOURDOWN, ACTION_COLOURLEFT, ACTION_COLOURRIGHT, ACTION_PICKCOLOUR,
    ACTION_CHAT, ACTION_TEAMCHAT, ACTION_SCORES, ACTION_MAP, ACTION_HELP,
    ACTION_TEAMMENU, ACTION_WEAPONMENU,
    ACTION_VOLUMEDOWN, ACTION_VOLUMEUP,
    ACTION_SAVEMAP, ACTION_SCREENSHOT, ACTION_OPTIONS, ACTION_QUIT,
    ACTION_COUNT
};

// The word of an action in "bind" lines ("forward"), and what the screens
// call it ("Move forward").
const char* actionname(int action);
const char* actiontitle(int action);
// The action of a word, or -1.
int actionofname(const char* name);

// The input bound to an action now.
int actioninput(int action);
// The name of the input bound to an action ("W", "MOUSE1"): what the help
// and the options screen show.
const char* actionkeyname(int action);
void bindaction(int action, int input);
// Every action back on its default input.
void resetbindings();

// The reads of the controls, as the platform's latches hold them (bit 0
// held, bit 1 pressed since the latch was last cleared). The wheel counts as
// pressed and held in a frame it turned in its direction.
// Held right now.
int actionheld(int action);
// Held, or pressed since the end of the last key step.
int actiondown(int action);
// Held or pressed and not yet taken: 1 once per press.
int actiontaken(int action);
// Pressed since the end of the last key step (the latch stays as it is).
int actionpressed(int action);
// The action whose keyboard key made a typed-text event (platform/input.h).
int eventisaction(uint32_t textevent, int action);
// End of the key step: presses of the bound inputs (but the screenshot key,
// which the frame reads after drawing) have been seen; held ones stay held.
void forgetactionpresses();
// The latch of an input, or nullptr for the wheel and unknown numbers.
uint8_t* inputlatch(int input);
