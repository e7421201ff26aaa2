// The rows of the options screen and their changes.
#include "client/menu/optionsrows.h"

#include <cstdio>
#include <cstring>

#include "client/play/keynames.h"
#include "render/render.h"

namespace {

constexpr int SENSITIVITY_STEP = 5; // hundredths

struct ScreenSize {
    int width, height;
};
// 0 x 0: the desktop's own size; then by the number of pixels.
constexpr ScreenSize RESOLUTIONS[] = {
    {0, 0},       {800, 600},   {1024, 768},  {1280, 720},  {1366, 768},
    {1280, 1024}, {1600, 900},  {1920, 1080}, {2560, 1440}, {3840, 2160},
};
constexpr int RESOLUTION_COUNT = int(sizeof RESOLUTIONS / sizeof RESOLUTIONS[0]);

// In the order of the ROW_ values before ROW_FIRST_BINDING. A new setting row needs its label
// here, or its entry is a null pointer.
constexpr const char* SETTING_LABELS[ROW_FIRST_BINDING] = {
    "Mouse sensitivity", "Volume", "Invert mouse", "Render threads", "Resolution", "Windowed",
};

// Returns 1 only if the value moved, which tells the caller whether to apply it. Volume 10 stepped
// up gives 11, is cut back to 10 and returns 0.
int clampstep(int* value, int step, int low, int high)
{
    int next = *value + step;
    next = next < low ? low : next > high ? high : next;
    int changed = next != *value;
    *value = next;
    return changed;
}

// A size not in the list steps to the nearest listed one of more or fewer
// pixels; the desktop's counts as the largest.
int resolutionstep(ClientSettings* s, int direction)
{
    int at = -1;
    for (int i = 0; i < RESOLUTION_COUNT; i++)
        if (RESOLUTIONS[i].width == s->xres && RESOLUTIONS[i].height == s->yres)
            at = i;
    int next = at;
    if (at >= 0) {
        // May give -1 or RESOLUTION_COUNT; the check below refuses both, so the list does not
        // wrap.
        next = at + direction;
    } else {
        long pixels = long(s->xres) * s->yres;
        // What stays if the search finds nothing: upwards an index that is refused below,
        // downwards entry 0, the desktop's size.
        next = direction > 0 ? RESOLUTION_COUNT : 0;
        // Starts at 1 because the desktop's entry has 0 pixels and would pass for the smallest. As
        // the list ascends, the first larger and the last smaller are the nearest: 1680 x 1050 has
        // 1,764,000 pixels and goes up to 1920 x 1080 or down to 1600 x 900.
        for (int i = 1; i < RESOLUTION_COUNT; i++) {
            long listed = long(RESOLUTIONS[i].width) * RESOLUTIONS[i].height;
            if (direction > 0 && listed > pixels && next == RESOLUTION_COUNT)
                next = i;
            if (direction < 0 && listed < pixels)
                next = i;
        }
    }
    if (next < 0 || next >= RESOLUTION_COUNT)
        return 0;
    s->xres = RESOLUTIONS[next].width;
    s->yres = RESOLUTIONS[next].height;
    return 1;
}

void addchange(OptionChange* out, int max, int* count, const char* name, const char* value)
{
    // Changes beyond max are dropped without a sign, so the caller's array has to hold one entry
    // for each possible change.
    if (*count >= max)
        return;
    snprintf(out[*count].name, sizeof out[*count].name, "%s", name);
    snprintf(out[*count].value, sizeof out[*count].value, "%s", value);
    (*count)++;
}

// The line of a key whose value the screen changed.
void settingchanges(const OptionsModel& m, const char* key, OptionChange* out, int max, int* count)
{
    // Compared as the text config.ini would hold, so a setting changed and then put back yields no
    // line.
    char before[32], now[32];
    settingtext(m.opened, key, before, sizeof before);
    settingtext(m.settings, key, now, sizeof now);
    if (strcmp(before, now) != 0)
        addchange(out, max, count, key, now);
}

} // namespace

void optionsbegin(OptionsModel* m, const ClientSettings& current)
{
    // opened stays as it is while settings follows the keys; optionschanges compares the two on
    // closing.
    m->opened = m->settings = current;
    for (int a = 0; a < ACTION_COUNT; a++)
        m->openedinputs[a] = m->inputs[a] = actioninput(a);
}

const char* optionlabel(int row)
{
    if (row >= 0 && row < ROW_FIRST_BINDING)
        return SETTING_LABELS[row];
    // The rows after the settings are the actions in their own order, so row ROW_FIRST_BINDING is
    // action 0.
    return actiontitle(row - ROW_FIRST_BINDING);
}

void optionvalue(const OptionsModel& m, int row, char* text, int size)
{
    const ClientSettings& s = m.settings;
    switch (row) {
    // The value is kept in hundredths, so the text comes from settingtext and reads as it does in
    // config.ini.
    case ROW_SENSITIVITY: settingtext(s, "sensitivity", text, size); return;
    case ROW_VOLUME: snprintf(text, size_t(size), "%d", s.volume); return;
    case ROW_INVERTY: snprintf(text, size_t(size), "%s", s.inverty ? "on" : "off"); return;
    case ROW_THREADS: snprintf(text, size_t(size), "%d", s.threads); return;
    case ROW_WINDOWED: snprintf(text, size_t(size), "%s", s.windowed ? "on" : "off"); return;
    case ROW_RESOLUTION:
        if (s.xres == 0 && s.yres == 0)
            snprintf(text, size_t(size), "desktop");
        else
            snprintf(text, size_t(size), "%d x %d", s.xres, s.yres);
        return;
    default:
        break;
    }
    // The test comes first because row - ROW_FIRST_BINDING is an index only for a binding row. An
    // input without a name shows as empty text.
    const char* name = optionisbinding(row) ? inputname(m.inputs[row - ROW_FIRST_BINDING]) : nullptr;
    snprintf(text, size_t(size), "%s", name ? name : "");
}

int optionatnextstart(int row)
{
    return row == ROW_RESOLUTION || row == ROW_WINDOWED;
}

int optionisbinding(int row)
{
    return row >= ROW_FIRST_BINDING && row < OPTION_ROWS;
}

int optionstep(OptionsModel* m, int row, int direction)
{
    ClientSettings& s = m->settings;
    // Only the sign counts, and 0 would step up, so optionskeys calls this only for a step that is
    // not 0.
    int d = direction < 0 ? -1 : 1;
    switch (row) {
    case ROW_SENSITIVITY: return clampstep(&s.sensitivity, d * SENSITIVITY_STEP, MIN_SENSITIVITY, MAX_SENSITIVITY);
    case ROW_VOLUME: return clampstep(&s.volume, d, 0, 10);
    // A switch is a range of 0 to 1: Right turns it on, Left turns it off, and repeating either
    // changes nothing.
    case ROW_INVERTY: return clampstep(&s.inverty, d, 0, 1);
    case ROW_THREADS: return clampstep(&s.threads, d, 1, MAX_RENDER_THREADS);
    case ROW_WINDOWED: return clampstep(&s.windowed, d, 0, 1);
    case ROW_RESOLUTION: return resolutionstep(&s, d);
    default: return 0;
    }
}

void optionbind(OptionsModel* m, int row, int input)
{
    if (!optionisbinding(row) || !inputname(input))
        return;
    int action = row - ROW_FIRST_BINDING;
    int old = m->inputs[action];
    // An action that already has this input gets the old one in exchange, so the two swap: with
    // forward on W and back on S, giving S to forward puts back on W. Binding an action's own
    // input again changes nothing.
    for (int a = 0; a < ACTION_COUNT; a++)
        if (a != action && m->inputs[a] == input)
            m->inputs[a] = old;
    m->inputs[action] = input;
}

int optionschanges(const OptionsModel& m, OptionChange* out, int max)
{
    int count = 0;
    // settingkey ends the loop with a null pointer after the last key.
    for (int i = 0; const char* key = settingkey(i); i++)
        settingchanges(m, key, out, max, &count);
    // Compared with the inputs at opening, so a swap writes two lines, and a swap undone before
    // closing writes none.
    for (int a = 0; a < ACTION_COUNT; a++) {
        if (m.inputs[a] == m.openedinputs[a])
            continue;
        char name[32];
        snprintf(name, sizeof name, "bind %s", actionname(a));
        addchange(out, max, &count, name, inputname(m.inputs[a]));
    }
    return count;
}
