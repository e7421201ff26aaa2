#pragma once
// The console line editor and its commands: kick, ban, unban, bans, ticks, quit.
enum ConsoleResult { CONSOLE_CONTINUE = 0, CONSOLE_QUIT = 1 };
// Handles one key code; CONSOLE_QUIT after "quit".
int consolekey(int key);
