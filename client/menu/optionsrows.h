#pragma once
// The options screen without its window: the rows (the settings, then one
// per action of the controls), their values as shown, the changes a row
// takes, and what must be written into config.ini afterwards.
#include "client/play/bindings.h"
#include "client/session/settings.h"

enum OptionRow {
    ROW_SENSITIVITY, ROW_VOLUME, ROW_INVERTY, ROW_THREADS, ROW_RESOLUTION, ROW_WINDOWED,
    ROW_FIRST_BINDING, // then one row per action, in the order of enum Action
    OPTION_ROWS = ROW_FIRST_BINDING + ACTION_COUNT
};

// The row of an action's binding.
constexpr int bindingrow(int action)
{
    return int(ROW_FIRST_BINDING) + action;
}

struct OptionsModel {
    ClientSettings opened, settings; // when the screen opened, and now
    int openedinputs[ACTION_COUNT], inputs[ACTION_COUNT];
};

// The model over the settings in effect and the binding table.
void optionsbegin(OptionsModel* m, const ClientSettings& current);

// What a row is called, and its value as shown ("1.25", "on", "1920 x 1080",
// "LCTRL").
const char* optionlabel(int row);
void optionvalue(const OptionsModel& m, int row, char* text, int size);
// 1 for a row whose change takes effect only when the client starts again.
int optionatnextstart(int row);
// 1 for a row that takes an input (a binding).
int optionisbinding(int row);

// Left (-1) or right (+1) on a setting row: the next value within its range
// (sensitivity in steps of 0.05, the resolutions in a list of common sizes
// with the desktop's first); 1 when the value changed.
int optionstep(OptionsModel* m, int row, int direction);
// A binding row takes input; an action that held it takes the row's old
// input instead, so that no action is left without one.
void optionbind(OptionsModel* m, int row, int input);

// A line of config.ini to write: its name ("vol", "bind jump") and value.
struct OptionChange {
    char name[32];
    char value[32];
};
// The lines of the settings and bindings that differ from when the screen
// opened, at most max; answers how many.
int optionschanges(const OptionsModel& m, OptionChange* out, int max);
