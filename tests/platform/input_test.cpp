// Keyboard and mouse through the window's pump on the dummy video driver:
// the key numbers, latches, the text queue and the mouse sums.
#include "headless.h"
#include "sdlevents.h"

#include "platform/input.h"
#include "platform/inputsdl.h"
#include "platform/window.h"

#include <map>
#include <vector>

namespace {

// Pairs an SDL scancode with the key number that indexes KeyDown and KeyLatch. The same list
// drives the direct table test and the test through the event pump.
struct KeyCase {
    SDL_Scancode sdl;
    // Extended keys have the top bit set: the up arrow is 200, which is 0xC8, or 0x48 with 0x80
    // added.
    uint8_t game;
};

// Every key the game binds, and extended keys from each group.
const KeyCase KEYS[] = {
    {SDL_SCANCODE_ESCAPE, 1},   {SDL_SCANCODE_1, 2},       {SDL_SCANCODE_2, 3},
    {SDL_SCANCODE_3, 4},        {SDL_SCANCODE_4, 5},       {SDL_SCANCODE_5, 6},
    {SDL_SCANCODE_0, 11},       {SDL_SCANCODE_BACKSPACE, 14}, {SDL_SCANCODE_TAB, 15},
    {SDL_SCANCODE_W, 17},       {SDL_SCANCODE_R, 19},      {SDL_SCANCODE_T, 20},
    {SDL_SCANCODE_Y, 21},       {SDL_SCANCODE_RETURN, 28}, {SDL_SCANCODE_LCTRL, 29},
    {SDL_SCANCODE_A, 30},       {SDL_SCANCODE_S, 31},      {SDL_SCANCODE_D, 32},
    {SDL_SCANCODE_LSHIFT, 42},  {SDL_SCANCODE_Z, 44},      {SDL_SCANCODE_M, 50},
    {SDL_SCANCODE_COMMA, 51},   {SDL_SCANCODE_PERIOD, 52}, {SDL_SCANCODE_SLASH, 53},
    {SDL_SCANCODE_RSHIFT, 54},  {SDL_SCANCODE_LALT, 56},   {SDL_SCANCODE_SPACE, 57},
    {SDL_SCANCODE_F1, 59},      {SDL_SCANCODE_F10, 68},    {SDL_SCANCODE_KP_MINUS, 74},
    {SDL_SCANCODE_KP_PLUS, 78}, {SDL_SCANCODE_KP_0, 82},   {SDL_SCANCODE_F11, 87},
    {SDL_SCANCODE_F12, 88},     {SDL_SCANCODE_KP_ENTER, 0x9C}, {SDL_SCANCODE_RCTRL, 0x9D},
    {SDL_SCANCODE_KP_DIVIDE, 0xB5}, {SDL_SCANCODE_RALT, 0xB8}, {SDL_SCANCODE_HOME, 0xC7},
    {SDL_SCANCODE_UP, 200},     {SDL_SCANCODE_PAGEUP, 0xC9}, {SDL_SCANCODE_LEFT, 203},
    {SDL_SCANCODE_RIGHT, 205},  {SDL_SCANCODE_END, 0xCF},  {SDL_SCANCODE_DOWN, 208},
    {SDL_SCANCODE_INSERT, 0xD2}, {SDL_SCANCODE_DELETE, 0xD3}, {SDL_SCANCODE_LGUI, 0xDB},
};

TEST(KeyNumbers, TableOfScanCodes)
{
    for (const KeyCase& k : KEYS)
        EXPECT_EQ(gamescancode(k.sdl), k.game) << SDL_GetScancodeName(k.sdl);
    EXPECT_EQ(gamescancode(SDL_SCANCODE_UNKNOWN), 0);
    // SDL_NUM_SCANCODES is one past the last valid code, so this checks the upper bound of the
    // lookup.
    EXPECT_EQ(gamescancode(SDL_Scancode(SDL_NUM_SCANCODES)), 0);
}

TEST(KeyNumbers, EachKeyHasItsOwnNumber)
{
    // Only the ISO hash key shares the backslash key's place (and number).
    std::map<int, SDL_Scancode> seen;
    // Counts keys, not distinct numbers, so two keys that share a number both count.
    int known = 0;
    for (int code = 0; code < SDL_NUM_SCANCODES; code++) {
        uint8_t game = gamescancode(SDL_Scancode(code));
        if (!game)
            continue;
        known++;
        // emplace leaves an existing entry alone, so on a clash at still names the first key with
        // that number and the failure can report both.
        auto [at, fresh] = seen.emplace(game, SDL_Scancode(code));
        if (!fresh && game != 0x2B)
            ADD_FAILURE() << SDL_GetScancodeName(at->second) << " and " << SDL_GetScancodeName(SDL_Scancode(code))
                          << " both give " << int(game);
    }
    // Every key of a standard 104-key keyboard is known.
    EXPECT_GE(known, 104);
}

using Keyboard = HeadlessWindow;

TEST_F(Keyboard, EveryKeyArrivesInTheTables)
{
    for (const KeyCase& k : KEYS) {
        pushkey(k.sdl, true);
        pumpandpoll();
        EXPECT_EQ(KeyDown[k.game], 1) << SDL_GetScancodeName(k.sdl);
        // Bit 1 of the latch says the key is held and bit 2 that it was pressed, so a fresh press
        // gives 3.
        EXPECT_EQ(KeyLatch[k.game], 3) << SDL_GetScancodeName(k.sdl);
        pushkey(k.sdl, false);
        pumpandpoll();
        EXPECT_EQ(KeyDown[k.game], 0) << SDL_GetScancodeName(k.sdl);
    }
}

TEST_F(Keyboard, LatchesOnPressAndRelease)
{
    const uint8_t R = 19;
    pushkey(SDL_SCANCODE_R, true);
    pumpmessages();
    EXPECT_EQ(KeyDown[R], 0) << "the tables change only when polled";
    EXPECT_EQ(pollkeyboard(), 1);
    EXPECT_EQ(KeyLatch[R], 3);
    // The reader clears the press bit itself. The held bit stays, and the repeat that follows must
    // not set the press bit again.
    KeyLatch[R] &= ~2;  // the game acted on the press
    pushkey(SDL_SCANCODE_R, true, true);  // key repeat
    pumpandpoll();
    EXPECT_EQ(KeyLatch[R], 1) << "a repeat is no new press";
    pushkey(SDL_SCANCODE_R, false);
    pumpandpoll();
    EXPECT_EQ(KeyDown[R], 0);
    EXPECT_EQ(KeyLatch[R], 0);
    // Pressed and released between two polls: the press stays latched.
    pushkey(SDL_SCANCODE_R, true);
    pushkey(SDL_SCANCODE_R, false);
    pumpmessages();
    // The answer is the number of events taken, here the press and the release. The release clears
    // only the held bit, which leaves 2 in the latch.
    EXPECT_EQ(pollkeyboard(), 2);
    EXPECT_EQ(KeyDown[R], 0);
    EXPECT_EQ(KeyLatch[R], 2);
}

// Fifty presses and releases make 100 events: 64 are taken by the first poll, the remaining 36 by
// the second, and none are left for the third.
TEST_F(Keyboard, PollTakesAtMost64Events)
{
    for (int i = 0; i < 50; i++) {
        pushkey(SDL_SCANCODE_W, true);
        pushkey(SDL_SCANCODE_W, false);
    }
    pumpmessages();
    EXPECT_EQ(pollkeyboard(), 64);
    EXPECT_EQ(pollkeyboard(), 36);
    EXPECT_EQ(pollkeyboard(), 0);
}

TEST_F(Keyboard, FocusLossForgetsHeldKeys)
{
    const uint8_t W = 17;
    pushkey(SDL_SCANCODE_W, true);
    pumpandpoll();
    ASSERT_EQ(KeyDown[W], 1);
    // No release event is pushed for W, so the loss of focus alone has to clear the held state.
    pushwindowevent(SDL_WINDOWEVENT_FOCUS_LOST);
    pumpandpoll();
    EXPECT_EQ(appactive, 0);
    EXPECT_EQ(KeyDown[W], 0);
    // Only the held bit is tested; the test leaves open what becomes of the press bit.
    EXPECT_EQ(KeyLatch[W] & 1, 0);
    pushwindowevent(SDL_WINDOWEVENT_FOCUS_GAINED);
    pumpandpoll();
    EXPECT_EQ(appactive, 1);
}

// The window is already active, so this second report is no change of focus. The key and button
// pushed just before it must survive the same pump.
TEST_F(Keyboard, FocusReportedAgainKeepsHeldKeys)
{
    pushkey(SDL_SCANCODE_W, true);
    pushbutton(SDL_BUTTON_LEFT, true);
    pushwindowevent(SDL_WINDOWEVENT_FOCUS_GAINED);
    pumpandpoll();
    EXPECT_EQ(KeyDown[17], 1);
    EXPECT_EQ(mousebuttons, 1);
}

// The text queue: modifiers, characters and control keys.
using TextQueue = HeadlessWindow;

// Builds the expected queue value: the low seven bits of the key number go to bits 8 to 14 and its
// top bit to bit 15. Thus 0x23 gives 0x2300 and an extended 0xD3 gives 0xD300. The low byte is
// free for the character, which the tests add together with the modifier bits.
uint32_t keyevent(uint8_t code)
{
    return uint32_t(code & 0x7F) << 8 | uint32_t(code >> 7) << 15;
}

// Empties the queue in order. Zero means that nothing is left, so no queued event can have that
// value.
std::vector<uint32_t> drain()
{
    std::vector<uint32_t> events;
    while (uint32_t e = nexttextevent())
        events.push_back(e);
    return events;
}

TEST_F(TextQueue, CharacterJoinsItsKeyWithModifiers)
{
    struct Case {
        const char* what;
        SDL_Scancode modifier;
        uint32_t bit;
    } cases[] = {
        {"left shift", SDL_SCANCODE_LSHIFT, TEXT_LSHIFT}, {"right shift", SDL_SCANCODE_RSHIFT, TEXT_RSHIFT},
        {"left ctrl", SDL_SCANCODE_LCTRL, TEXT_LCTRL},    {"right ctrl", SDL_SCANCODE_RCTRL, TEXT_RCTRL},
        {"left alt", SDL_SCANCODE_LALT, TEXT_LALT},       {"right alt", SDL_SCANCODE_RALT, TEXT_RALT},
    };
    for (const Case& c : cases) {
        pushkey(c.modifier, true);
        pushkey(SDL_SCANCODE_H, true);
        pushtext("H");
        pushkey(SDL_SCANCODE_H, false);
        pushkey(c.modifier, false);
        pushkey(SDL_SCANCODE_I, true);
        pushtext("i");
        pumpmessages();
        EXPECT_EQ(drain(), (std::vector<uint32_t>{keyevent(0x23) | c.bit | 'H', keyevent(0x17) | 'i'})) << c.what;
    }
}

TEST_F(TextQueue, ReleasingEitherShiftClearsBoth)
{
    pushkey(SDL_SCANCODE_LSHIFT, true);
    pushkey(SDL_SCANCODE_RSHIFT, true);
    pushkey(SDL_SCANCODE_A, true);
    // Left shift is still down here, yet the B that follows carries neither shift bit.
    pushkey(SDL_SCANCODE_RSHIFT, false);
    pushkey(SDL_SCANCODE_B, true);
    pumpmessages();
    EXPECT_EQ(drain(), (std::vector<uint32_t>{keyevent(0x1E) | TEXT_LSHIFT | TEXT_RSHIFT, keyevent(0x30)}));
}

// No text is pushed here, so the characters 8, 13 and 27 come from the keys themselves. Delete has
// no character, and keypad Enter gives the same 13 as Return but with the extended bit. A repeated
// Backspace is queued again, unlike the latches, which ignore repeats.
TEST_F(TextQueue, ExtendedKeysControlCharactersAndRepeats)
{
    pushkey(SDL_SCANCODE_DELETE, true);
    pushkey(SDL_SCANCODE_BACKSPACE, true);
    pushkey(SDL_SCANCODE_BACKSPACE, true, true);
    pushkey(SDL_SCANCODE_RETURN, true);
    pushkey(SDL_SCANCODE_KP_ENTER, true);
    pushkey(SDL_SCANCODE_ESCAPE, true);
    pumpmessages();
    EXPECT_EQ(drain(), (std::vector<uint32_t>{0x5300 | 0x8000, keyevent(0x0E) | 8, keyevent(0x0E) | 8,
                                              keyevent(0x1C) | 13, 0x1C00 | 0x8000 | 13, keyevent(0x01) | 27}));
}

// A character that cannot be used does not remove its key: E and R stay queued with a zero low
// byte, while the T event takes 0xE9.
TEST_F(TextQueue, CharactersTheGameCannotShow)
{
    pushkey(SDL_SCANCODE_E, true);
    pushtext("\xC3\xBF");  // U+00FF, the ignored code
    pushkey(SDL_SCANCODE_R, true);
    pushtext("\xE2\x82\xAC");  // the euro sign: no 8-bit character
    pushkey(SDL_SCANCODE_T, true);
    pushtext("\xC3\xA9");  // e acute, Latin-1 0xE9
    pumpmessages();
    EXPECT_EQ(drain(), (std::vector<uint32_t>{keyevent(0x12), keyevent(0x13), keyevent(0x14) | 0xE9}));
}

TEST_F(TextQueue, TextWithoutItsOwnKey)
{
    // An input method commits several characters after one key.
    pushkey(SDL_SCANCODE_SPACE, true);
    // The first character joins the waiting Space event; the second finds that event already
    // filled and is queued alone, without a key number.
    pushtext("ab");
    pumpmessages();
    EXPECT_EQ(drain(), (std::vector<uint32_t>{keyevent(0x39) | 'a', 'b'}));
    pushtext("c");
    pumpmessages();
    EXPECT_EQ(drain(), (std::vector<uint32_t>{'c'})) << "nothing queued to join";
    // A key without text, then one the game has no number for, then its text.
    pushkey(SDL_SCANCODE_UP, true);
    // This key queues nothing, but it still has to end the wait of the Up event. Otherwise the d
    // would be joined to Up.
    pushkey(SDL_SCANCODE_UNKNOWN, true);
    pushtext("d");
    pumpmessages();
    EXPECT_EQ(drain(), (std::vector<uint32_t>{0x4800 | 0x8000, 'd'}));
}

TEST_F(TextQueue, FullQueueDropsNewEvents)
{
    // The first 255 events are A and fill the queue; the last 45 are B. Finding only A afterwards
    // shows that new events are dropped and old ones are not overwritten.
    for (int i = 0; i < 300; i++)
        pushkey(i < 255 ? SDL_SCANCODE_A : SDL_SCANCODE_B, true, i > 0);
    pumpmessages();
    std::vector<uint32_t> events = drain();
    ASSERT_EQ(events.size(), 255u);
    for (uint32_t e : events)
        EXPECT_EQ(e, keyevent(0x1E));
    EXPECT_EQ(nexttextevent(), 0u);
    pushkey(SDL_SCANCODE_B, true);
    pumpmessages();
    EXPECT_EQ(nexttextevent(), keyevent(0x30)) << "room again once read";
}

using Mouse = HeadlessWindow;

// Movement adds up between polls: 3 + 10 = 13 and -2 + 7 = 5. The wheel steps sum to -1, and one
// step counts 120. Each poll starts the sums afresh, so the second one finds zeros.
TEST_F(Mouse, MotionAndWheelSumsPerPoll)
{
    pushmotion(3, -2);
    pushmotion(10, 7);
    pushwheel(1);
    pushwheel(1);
    pushwheel(-3);
    pumpandpoll();
    EXPECT_EQ(mousedx, 13);
    EXPECT_EQ(mousedy, 5);
    EXPECT_EQ(mousewheel, -120);
    pumpandpoll();
    EXPECT_EQ(mousedx, 0);
    EXPECT_EQ(mousedy, 0);
    EXPECT_EQ(mousewheel, 0);
}

TEST_F(Mouse, ButtonsAndLatches)
{
    struct Case {
        // The bit is not simply the SDL number less one: SDL counts middle as 2 and right as 3,
        // while here right is bit 1 and middle bit 2.
        int sdl, bit;
    } cases[] = {{SDL_BUTTON_LEFT, 0}, {SDL_BUTTON_RIGHT, 1}, {SDL_BUTTON_MIDDLE, 2}, {SDL_BUTTON_X1, 3}};
    for (const Case& c : cases) {
        pushbutton(c.sdl, true);
        pumpandpoll();
        EXPECT_EQ(mousebuttons, 1 << c.bit) << c.sdl;
        EXPECT_EQ(MouseLatch[c.bit], 3) << c.sdl;
        pushbutton(c.sdl, false);
        pumpandpoll();
        EXPECT_EQ(mousebuttons, 0) << c.sdl;
        // As with keys, a release clears the held bit and leaves the press bit until the reader
        // clears it.
        EXPECT_EQ(MouseLatch[c.bit], 2) << c.sdl;
        MouseLatch[c.bit] = 0;
    }
    pushbutton(SDL_BUTTON_X2, true);
    pumpandpoll();
    EXPECT_EQ(mousebuttons, 0) << "a fifth button is not the game's";
}

TEST_F(Mouse, FocusLossDropsButtonsAndMotion)
{
    pushbutton(SDL_BUTTON_LEFT, true);
    pushbutton(SDL_BUTTON_RIGHT, true);
    pumpandpoll();
    // Left is bit 0 and right is bit 1, so both together give 3.
    ASSERT_EQ(mousebuttons, 3);
    pushwindowevent(SDL_WINDOWEVENT_FOCUS_LOST);
    pushmotion(5, 5);
    // The motion and this press come after the focus loss in the same pump, so they must be
    // ignored and not merely cleared with the older state.
    pushbutton(SDL_BUTTON_LEFT, true);
    pumpandpoll();
    EXPECT_EQ(mousebuttons, 0);
    EXPECT_EQ(MouseLatch[0] & 1, 0);
    EXPECT_EQ(mousedx, 0) << "a released mouse is not read";
    pushwindowevent(SDL_WINDOWEVENT_FOCUS_GAINED);
    pumpandpoll();
    EXPECT_EQ(mousebuttons, 0) << "buttons held over the focus change are dropped";
    pushmotion(2, 1);
    pumpandpoll();
    EXPECT_EQ(mousedx, 2);
}

TEST_F(Mouse, ShutdownLeavesNothingHeld)
{
    pushkey(SDL_SCANCODE_W, true);
    pushbutton(SDL_BUTTON_LEFT, true);
    pumpandpoll();
    // TearDown calls shutdowninput again after this, so a second call has to be harmless. Pumping
    // and polling must also still work once input has stopped.
    shutdowninput();
    EXPECT_EQ(KeyDown[17], 0);
    EXPECT_EQ(mousebuttons, 0);
    pushkey(SDL_SCANCODE_S, true);
    pumpandpoll();
    EXPECT_EQ(KeyDown[31], 0) << "input stopped";
}

}  // namespace
