#pragma once
// The server browser: the screen of a client started without an address, and
// the one a session started from it returns to. It lists the servers of the
// master named by config.ini ("master", "masterhttp") with each server's own
// answer and round trip, sorted by a column, and joins the chosen one or a
// typed address, as a player or as a spectator. Keys: Up/Down (Page Up/Down,
// Home, End) choose, Enter joins (a full server with a spectator place free
// is offered to watch, and Enter again watches it), F6 watches, F1..F4 sort
// by name, players, map or ping (again: the other way), F5 asks the master
// again, F9 opens the options screen over the list, typing (or Tab) goes to
// the address field, Esc leaves the field or quits. Mouse: a click chooses a
// row or sorts by a heading (the spectators' too), a second click on the
// chosen row or the Join button joins, the Watch button watches.
#include <cstdint>

enum BrowserChoice { BROWSER_STAYS, BROWSER_JOINS, BROWSER_QUITS };

// Shows the browser with the text a session ended with (nullptr: none). The
// first opening asks the master; later ones keep the list and refresh it.
void browseropen(const char* endtext);
// One frame: answers that arrived, the keys and the mouse, the picture.
// BROWSER_JOINS with the chosen server (network byte order, game port) and
// spectate 1 to watch it as a spectator.
int browserframe(uint32_t* address, uint16_t* port, int* spectate);
// Ends the browser's network work (the program ends).
void browserclose();
