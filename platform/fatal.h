#pragma once

// Shows a fatal error titled "Error!" and ends the program. The client installs
// a presenter that shows a message box and shuts down first; without one the
// text goes to standard error.
[[noreturn]] void fatalerror(const char* text);

using FatalPresenter = void (*)(const char* text);
void setfatalpresenter(FatalPresenter presenter);
