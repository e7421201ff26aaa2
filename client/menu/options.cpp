// The options screen: its keys, its drawing, and the write on closing.
#include "client/menu/options.h"

#include <cstdio>

#include "client/hud/hudchat.h"
#include "client/menu/optionsrows.h"
#include "client/play/keynames.h"
#include "client/play/keys.h"
#include "client/play/playerupdate.h"
#include "client/session/clientstate.h"
#include "platform/configwrite.h"
#include "platform/input.h"
#include "platform/sound.h"
#include "render/draw2d.h"
#include "render/render.h"

namespace {

constexpr int KEY_ENTER = 0x1C;
constexpr int SYSTEM_CHAT = 4;
constexpr uint32_t TITLE_COLOUR = 0xFFFFFF, ROW_COLOUR = 0xC0C0C0, CHOSEN_COLOUR = 0xFFFF40,
                   NOTE_COLOUR = 0x909090;
constexpr uint32_t SHADE_PIXEL = 0xC0000000; // black at three quarters
constexpr int LABEL_CHARS = 22, VALUE_CHARS = 12, NOTE_CHARS = 14;

OptionsModel model;
int shown;
int chosen;  // the row
int waiting; // 1 while the chosen binding row waits for an input
int top;     // the first row drawn

// Hands every setting that can change at once to the running game, not just the changed one.
// Resolution and windowed are left out, and optionatnextstart marks those two rows.
void apply()
{
    const ClientSettings& s = model.settings;
    client.volume = s.volume;
    setmastervolume(s.volume);
    client.inverty = s.inverty;
    setlooksensitivity(s.sensitivity);
    setrenderthreads(s.threads);
    for (int a = 0; a < ACTION_COUNT; a++)
        bindaction(a, model.inputs[a]);
}

// Presses older than the wait do not count.
void forgetpresses()
{
    // Clears bit 1, the press that takepressed looks for, and keeps bit 0: a latch of 3 becomes 1.
    // A key pressed before the wait would otherwise be bound at once.
    for (uint8_t& latch : KeyLatch)
        latch &= 1;
    for (uint8_t& latch : MouseLatch)
        latch &= 1;
}

// The first input pressed since the wait began, taken; INPUT_NONE if none.
int takepressed()
{
    // The wheel inputs have no latch and are read from mousewheel below. Of several presses in one
    // frame the lowest input number wins.
    for (int input = 1; input < INPUT_WHEELUP; input++) {
        uint8_t* latch = inputlatch(input);
        // An input without a name is passed over, since config.ini stores bindings by name.
        if (latch && (*latch & 2) && inputname(input)) {
            *latch = 0;
            return input;
        }
    }
    if (mousewheel)
        return mousewheel > 0 ? INPUT_WHEELUP : INPUT_WHEELDOWN;
    return INPUT_NONE;
}

void closeandsave()
{
    shown = 0;
    waiting = 0;
    OptionChange changes[OPTION_ROWS];
    int count = optionschanges(model, changes, OPTION_ROWS);
    // Taken over even when nothing is to be written, because the next openoptions starts from this
    // copy.
    playersettings = model.settings;
    if (count == 0)
        return;
    ConfigEntry entries[OPTION_ROWS];
    for (int i = 0; i < count; i++)
        entries[i] = {changes[i].name, changes[i].value};
    char problem[200];
    // Returns 0 on success. After a failure the applied settings stay in force, and the player
    // reads the reason in the chat.
    if (writeconfigentries("config.ini", entries, count, problem, sizeof problem) == 0) {
        addchatline("Options saved in config.ini", SYSTEM_CHAT);
        return;
    }
    char line[240];
    snprintf(line, sizeof line, "Could not save the options: %s", problem);
    fprintf(stderr, "%s\n", line);
    addchatline(line, SYSTEM_CHAT);
}

void waitforinput()
{
    // Tested before takepressed, which would otherwise take Escape as the new key.
    if (keytaken(KEY_ESCAPE)) {
        waiting = 0;
        return;
    }
    int input = takepressed();
    if (input == INPUT_NONE)
        return;
    // The old input may move to another action here, so apply binds all actions again and not just
    // this one.
    optionbind(&model, chosen, input);
    apply();
    waiting = 0;
}

void drawshade(int x, int y, int width, int height)
{
    // One dark pixel stretched over the rectangle; positions and sizes are passed as 16.16 fixed
    // point, hence the shifts.
    drawimage(x << 16, 1, &SHADE_PIXEL, 4, 1, 0, 0, y << 16, width << 16, height << 16, 0xFF000000u);
}

} // namespace

void openoptions()
{
    ClientSettings current = playersettings;
    // Volume, inverted mouse and threads are read from the running game, so the rows start from
    // what is in force and not from the stored copy.
    current.volume = client.volume;
    current.inverty = client.inverty;
    current.threads = renderthreads();
    optionsbegin(&model, current);
    shown = 1;
    waiting = 0;
    chosen = 0;
    top = 0;
    forgetpresses();
}

int optionsshown()
{
    return shown;
}

void optionskeys()
{
    // Characters left in the queue would go to whatever reads text next, such as the browser's
    // address field.
    while (nexttextevent()) {
    }
    // A wait takes the whole frame, so that arrows and Enter can be bound instead of moving the
    // choice.
    if (waiting) {
        waitforinput();
        return;
    }
    if (keytaken(KEY_ESCAPE) || actiontaken(ACTION_OPTIONS)) {
        closeandsave();
        return;
    }
    // Adding OPTION_ROWS - 1 steps back by one and wraps row 0 to the last; a plain - 1 would give
    // a negative remainder.
    if (keytaken(KEY_UP))
        chosen = (chosen + OPTION_ROWS - 1) % OPTION_ROWS;
    if (keytaken(KEY_DOWN))
        chosen = (chosen + 1) % OPTION_ROWS;
    // Left and Right taken in the same frame cancel out. At the end of a range optionstep returns
    // 0 and nothing is applied.
    int step = keytaken(KEY_RIGHT) - keytaken(KEY_LEFT);
    if (step && optionstep(&model, chosen, step))
        apply();
    if (keytaken(KEY_ENTER) && optionisbinding(chosen)) {
        waiting = 1;
        forgetpresses();
    }
}

void drawoptions()
{
    int scale = hudscale(yres, client.hudscale);
    int line = (GLYPH_HEIGHT + 4) * scale, glyph = GLYPH_WIDTH * scale;
    // 22 + 12 + 14 + 4 = 52 characters; the last 4 are a border of two on each side, and the ">"
    // mark stands in the left one.
    int width = (LABEL_CHARS + VALUE_CHARS + NOTE_CHARS + 4) * glyph;
    int x = (xres - width) / 2, y = line;
    int height = yres - 2 * line;
    drawshade(x < 0 ? 0 : x, y, width < xres ? width : xres, height);
    x += 2 * glyph;
    y += line / 2;
    drawtextoutlined(x, y, scale, TITLE_COLOUR, "Options");
    y += 2 * line;
    // Leaves room for the two help lines above the shade's lower edge, which lies one line above
    // the screen's.
    int footer = yres - 4 * line;
    int visible = (footer - y) / line;
    if (visible < 1)
        visible = 1;
    // Moves the window of rows just far enough to hold the chosen one: with 10 visible, top 0 and
    // row 12 chosen, top becomes 3 and rows 3 to 12 are drawn.
    if (chosen < top)
        top = chosen;
    if (chosen >= top + visible)
        top = chosen - visible + 1;
    char value[48];
    for (int row = top; row < OPTION_ROWS && row < top + visible; row++, y += line) {
        uint32_t colour = row == chosen ? CHOSEN_COLOUR : ROW_COLOUR;
        if (row == chosen)
            drawtextoutlined(x - glyph * 2, y, scale, colour, ">");
        drawtextoutlined(x, y, scale, colour, optionlabel(row));
        if (row == chosen && waiting)
            snprintf(value, sizeof value, "press a key");
        else
            optionvalue(model, row, value, sizeof value);
        drawtextoutlined(x + LABEL_CHARS * glyph, y, scale, colour, value);
        if (optionatnextstart(row))
            drawtextoutlined(x + (LABEL_CHARS + VALUE_CHARS) * glyph, y, scale, NOTE_COLOUR, "at next start");
    }
    drawtextoutlined(x, footer, scale, NOTE_COLOUR,
                     waiting ? "Press the new key, button or wheel" : "Up/Down: choose  Left/Right: change");
    drawtextoutlined(x, footer + line, scale, NOTE_COLOUR,
                     waiting ? "Esc: keep the old one" : "Enter: new key  Esc: save and close");
}
