// The table of input names.
#include "client/play/keynames.h"

#include <strings.h>

namespace {

// One row ties an input number to its name; both lookups read the same rows, so the two directions
// cannot disagree.
struct InputName {
    int input;
    const char* name;
};

// Numbers and names must each stay unique, since a lookup stops at the first match. An extended
// key is its base code plus 0x80: KP_8 is 0x48 and UP is 0xC8. A digit's name is not its number:
// "1" is input 2.
constexpr InputName INPUT_NAMES[] = {
    {0x01, "ESCAPE"}, {0x02, "1"}, {0x03, "2"}, {0x04, "3"}, {0x05, "4"}, {0x06, "5"}, {0x07, "6"},
    {0x08, "7"}, {0x09, "8"}, {0x0A, "9"}, {0x0B, "0"}, {0x0C, "MINUS"}, {0x0D, "EQUALS"},
    {0x0E, "BACKSPACE"}, {0x0F, "TAB"}, {0x10, "Q"}, {0x11, "W"}, {0x12, "E"}, {0x13, "R"}, {0x14, "T"},
    {0x15, "Y"}, {0x16, "U"}, {0x17, "I"}, {0x18, "O"}, {0x19, "P"}, {0x1A, "LEFTBRACKET"},
    {0x1B, "RIGHTBRACKET"}, {0x1C, "ENTER"}, {0x1D, "LCTRL"}, {0x1E, "A"}, {0x1F, "S"}, {0x20, "D"},
    {0x21, "F"}, {0x22, "G"}, {0x23, "H"}, {0x24, "J"}, {0x25, "K"}, {0x26, "L"}, {0x27, "SEMICOLON"},
    {0x28, "APOSTROPHE"}, {0x29, "GRAVE"}, {0x2A, "LSHIFT"}, {0x2B, "BACKSLASH"}, {0x2C, "Z"}, {0x2D, "X"},
    {0x2E, "C"}, {0x2F, "V"}, {0x30, "B"}, {0x31, "N"}, {0x32, "M"}, {0x33, "COMMA"}, {0x34, "PERIOD"},
    {0x35, "SLASH"}, {0x36, "RSHIFT"}, {0x37, "KP_MULTIPLY"}, {0x38, "LALT"}, {0x39, "SPACE"},
    {0x3A, "CAPSLOCK"}, {0x3B, "F1"}, {0x3C, "F2"}, {0x3D, "F3"}, {0x3E, "F4"}, {0x3F, "F5"}, {0x40, "F6"},
    {0x41, "F7"}, {0x42, "F8"}, {0x43, "F9"}, {0x44, "F10"}, {0x45, "NUMLOCK"}, {0x46, "SCROLLLOCK"},
    {0x47, "KP_7"}, {0x48, "KP_8"}, {0x49, "KP_9"}, {0x4A, "KP_MINUS"}, {0x4B, "KP_4"}, {0x4C, "KP_5"},
    {0x4D, "KP_6"}, {0x4E, "KP_PLUS"}, {0x4F, "KP_1"}, {0x50, "KP_2"}, {0x51, "KP_3"}, {0x52, "KP_0"},
    {0x53, "KP_PERIOD"}, {0x56, "NONUSBACKSLASH"}, {0x57, "F11"}, {0x58, "F12"}, {0x9C, "KP_ENTER"},
    {0x9D, "RCTRL"}, {0xB5, "KP_DIVIDE"}, {0xB7, "PRINTSCREEN"}, {0xB8, "RALT"}, {0xC5, "PAUSE"},
    {0xC7, "HOME"}, {0xC8, "UP"}, {0xC9, "PAGEUP"}, {0xCB, "LEFT"}, {0xCD, "RIGHT"}, {0xCF, "END"},
    {0xD0, "DOWN"}, {0xD1, "PAGEDOWN"}, {0xD2, "INSERT"}, {0xD3, "DELETE"},
    {INPUT_MOUSE1, "MOUSE1"}, {INPUT_MOUSE2, "MOUSE2"}, {INPUT_MOUSE3, "MOUSE3"}, {INPUT_MOUSE4, "MOUSE4"},
    {INPUT_WHEELUP, "WHEELUP"}, {INPUT_WHEELDOWN, "WHEELDOWN"},
};

} // namespace

// The result points at a string literal, so it stays valid for the whole run and must not be
// freed.
const char* inputname(int input)
{
    for (const InputName& n : INPUT_NAMES)
        if (n.input == input)
            return n.name;
    // Gaps in the table, such as 0x54, end here, so callers have to test for null before printing.
    return nullptr;
}

int inputofname(const char* name)
{
    // The whole name has to match, so "F1" does not find F10. The name must not be null, as
    // strcasecmp reads it at once.
    for (const InputName& n : INPUT_NAMES)
        if (strcasecmp(n.name, name) == 0)
            return n.input;
    // INPUT_NONE is 0, a number that no row uses, so it cannot be mistaken for a key.
    return INPUT_NONE;
}
