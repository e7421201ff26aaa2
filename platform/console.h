#pragma once
// The server console: standard input for the operator. The start-up dialogue reads whole lines;
// afterwards the loop polls single keys without blocking. On a terminal the
// keys come in raw mode without echo; from a pipe or file the same characters
// are read, a line acting as its keys followed by Enter.

// Reads one line (without its line break) into out, at most size - 1
// characters kept, the rest of the line dropped. Blocks. Returns 0, or -1 at
// end of input with nothing read.
int consolereadline(char* out, int size);

// Switches a terminal to single keys without echo (restored at exit).
void consolerawmode();

// 1 and the key code when a key is waiting, else 0. Never blocks. Enter is 13,
// Backspace 8.
int consolepollkey(int* key);

// 1 when standard input is a terminal.
int consoleisterminal();

// Waits for a key on a terminal; does nothing for a pipe or file.
void consolepause();

// From now on SIGTERM, SIGINT and SIGHUP only note that a stop was asked
// (the terminal's mode is restored when the program then ends normally):
// the server's loop takes them as its "quit", so a service manager's stop
// or Ctrl-C ends the recording and the links as the command does.
void consolequitonsignals();
// The signal that asked to stop, 0 while none has.
int consolequitsignal();
