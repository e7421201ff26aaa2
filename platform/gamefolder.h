#pragma once
// Where the programs find their files and keep what they write.
//
// From a build everything lies in the game folder: the programs, config.ini
// and the asset folders side by side, and the programs write there.
// Installed, the programs lie in PREFIX/lib/brickfray/ and the game's data
// (config.ini as shipped, kv6/, png/, wav/) in PREFIX/share/brickfray/; each
// player's files (config.ini, screenshots/, vxl/, demos/) are kept in the
// player folder, $XDG_DATA_HOME/brickfray or ~/.local/share/brickfray.
#include <cstddef>

constexpr int FOLDER_PATH_SIZE = 4096;

// The running program's own path (/proc/self/exe). 0, or -1.
int ownexecutable(char* path, size_t size);

// The folder of the program at exepath, without a trailing slash ("/" for a
// program in /). 0, or -1 when exepath names no folder.
int programfolder(const char* exepath, char* folder, size_t size);

// 1 with the data folder PREFIX/share/brickfray when the program at exepath
// is installed (its folder is PREFIX/lib/brickfray and that data folder
// exists); 0 for a program in a build's game folder.
int installeddatafolder(const char* exepath, char* data, size_t size);

// The player folder from the environment: $XDG_DATA_HOME/brickfray when that
// is an absolute path, else $HOME/.local/share/brickfray. 0, or -1 when
// neither is set.
int playerfolder(char* folder, size_t size);

// Makes the folder where a player's program (the client, the bot) works its
// current directory, so that its relative paths (config.ini, kv6/...,
// screenshots/) reach the right files. From a build: the program's own
// folder. Installed: the player folder, made when missing, with config.ini
// copied from the data folder when it has none, vxl/ made, and kv6/, png/
// and wav/ as links to the data folder's (a link that points elsewhere, left
// by another installation, is replaced; a real folder of the player's is
// kept). 0, or -1 after printing what failed.
int enterplayerfolder(const char* exepath);
