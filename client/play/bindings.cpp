// The binding table and the reads of actions through it.
#include "client/play/bindings.h"

#include <cstring>

#include "client/play/keynames.h"
#include "platform/input.h"

namespace {

struct ActionInfo {
    const char* name;
    const char* title;
    int input; // the default
};

// In the order of enum Action.
constexpr ActionInfo ACTIONS[ACTION_COUNT] = {
    {"forward", "Move forward", 0x11},
    {"back", "Move back", 0x1F},
    {"left", "Move left", 0x1E},
    {"right", "Move right", 0x20},
    {"jump", "Jump", 0x39},
    {"crouch", "Crouch", 0x1D},
    {"walk", "Walk quietly", 0x2A},
    {"fire", "Fire / use tool", INPUT_MOUSE1},
    {"aim", "Gun sight", INPUT_MOUSE2},
    {"reload", "Reload", 0x13},
    {"spade", "Spade", 0x02},
    {"pickaxe", "Pickaxe", 0x03},
    {"block", "Block", 0x04},
    {"gun", "Gun", 0x05},
    {"grenade", "Grenade", 0x06},
    {"nexttool", "Next tool", INPUT_WHEELUP},
    {"prevtool", "Previous tool", INPUT_WHEELDOWN},
    {"colourup", "Colour up", 0xC8},
    {"colourdown", "Colour down", 0xD0},
    {"colourleft", "Colour left", 0xCB},
    {"colourright", "Colour right", 0xCD},
    {"pickcolour", "Sample colour", INPUT_MOUSE2},
    {"chat", "Chat", 0x14},
    {"teamchat", "Team chat", 0x15},
    {"scores", "Scores", 0x0F},
    {"map", "Map", 0x32},
    {"help", "Controls help", 0x23},
    {"teammenu", "Change team", 0x33},
    {"weaponmenu", "Change weapon", 0x34},
    {"volumedown", "Volume down", 0x4A},
    {"volumeup", "Volume up", 0x4E},
    {"savemap", "Save map", 0x3B},
    {"screenshot", "Screenshot", 0x58},
    {"options", "Options", 0x18},
    {"quit", "Quit", 0x01},
};

// An action added to the enum without a row here leaves a zeroed entry at the end of the table,
// and its null name stops the build. Rows in the wrong order are not noticed, so they must follow
// the enum by hand.
constexpr bool everyactionnamed()
{
    for (const ActionInfo& a : ACTIONS)
        if (!a.name || !a.title || a.input == INPUT_NONE)
            return false;
    return true;
}
static_assert(everyactionnamed(), "every action has a name, a title and a default input");

// The inputs bound now, starting as the defaults.
struct BindingTable {
    int input[ACTION_COUNT];
    // Being constexpr, it lets the global table be filled before any code runs, so a read during
    // start-up already finds the defaults.
    constexpr BindingTable() : input()
    {
        for (int a = 0; a < ACTION_COUNT; a++)
            input[a] = ACTIONS[a].input;
    }
};
BindingTable table;

bool validaction(int action)
{
    return action >= 0 && action < ACTION_COUNT;
}

// The wheel's turn this frame in the direction of a wheel input: 1 or 0.
int wheelturned(int input)
{
    // A positive turn is up, a negative one down; any other input gives 0.
    return input == INPUT_WHEELUP ? mousewheel > 0 : input == INPUT_WHEELDOWN ? mousewheel < 0 : 0;
}

// The shared source of the four reads below: bit 0 held, bit 1 pressed. An action out of range
// reads as 0, so callers need no check of their own.
uint8_t latchvalue(int action)
{
    if (!validaction(action))
        return 0;
    const uint8_t* latch = inputlatch(table.input[action]);
    // The wheel has no latch, so a turn is given as 3, both held and pressed.
    return latch ? *latch : uint8_t(wheelturned(table.input[action]) ? 3 : 0);
}

} // namespace

const char* actionname(int action)
{
    return validaction(action) ? ACTIONS[action].name : "";
}

const char* actiontitle(int action)
{
    return validaction(action) ? ACTIONS[action].title : "";
}

int actionofname(const char* name)
{
    for (int a = 0; a < ACTION_COUNT; a++)
        if (strcmp(ACTIONS[a].name, name) == 0)
            return a;
    return -1;
}

int actioninput(int action)
{
    return validaction(action) ? table.input[action] : INPUT_NONE;
}

const char* actionkeyname(int action)
{
    const char* name = inputname(actioninput(action));
    return name ? name : "";
}

void bindaction(int action, int input)
{
    // An input without a name is ignored and the old binding stays. Two actions may share an
    // input, as aim and pickcolour do by default.
    if (validaction(action) && inputname(input))
        table.input[action] = input;
}

void resetbindings()
{
    table = BindingTable();
}

uint8_t* inputlatch(int input)
{
    // Input 0 is refused here, so an unbound number never reaches the first key latch.
    if (input > 0 && input < INPUT_MOUSE1)
        return &KeyLatch[input];
    if (input >= INPUT_MOUSE1 && input <= INPUT_MOUSE4)
        return &MouseLatch[input - INPUT_MOUSE1];
    return nullptr;
}

int actionheld(int action)
{
    return latchvalue(action) & 1;
}

int actiondown(int action)
{
    return latchvalue(action) != 0;
}

int actiontaken(int action)
{
    if (!latchvalue(action))
        return 0;
    // The whole latch is cleared, the held bit too, so every action on the same input reads as up
    // until the latch is set again. The wheel has nothing to clear and answers 1 for as long as
    // its turn stands.
    if (uint8_t* latch = inputlatch(table.input[action]))
        *latch = 0;
    return 1;
}

int actionpressed(int action)
{
    return (latchvalue(action) >> 1) & 1;
}

int eventisaction(uint32_t textevent, int action)
{
    // The key number is put together from bits 8 to 14 of the event and bit 15 as its top bit:
    // 0x48 with bit 15 set gives 0xC8, the default of colourup. Key 0 means no key and matches no
    // action.
    int key = int((textevent >> 8) & 0x7F) | int((textevent >> 15) & 1) << 7;
    return key != 0 && validaction(action) && table.input[action] == key;
}

void forgetactionpresses()
{
    // Masking with 1 turns 3 into 1 and 2 into 0. Doing it twice for an input that two actions
    // share changes nothing more.
    for (int a = 0; a < ACTION_COUNT; a++)
        if (a != ACTION_SCREENSHOT)
            if (uint8_t* latch = inputlatch(table.input[a]))
                *latch &= 1;
}
