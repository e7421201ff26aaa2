#pragma once
// The start-up dialogue and the main loop: the program's whole run. Returns
// the exit status: 0 after "quit", -1 after a start-up failure.
int servermain();
