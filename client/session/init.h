#pragma once
// Start-up and shutdown of the client: working directory, release value,
// settings, models, images, the connection to the server.
#include <cstdint>

#include "client/session/session.h"
#include "client/session/settings.h"
#include "net/joinaddress.h"

constexpr const char* DEFAULT_PLAYER_NAME = "Ravav";


// The local player's name: the "name" key, at most 15 characters, or "Ravav".
void readplayername(char* name, int size);

// The server named by the argument entry (the arguments after the options,
// joined by spaces): HOST[:PORT] or the older numbered form
// (net/joinaddress.h), configport when no port is written. nullptr with the
// server resolved, else the fatal text: MISSING_ADDRESS_TEXT for no entry or
// "client.exe", otherwise what is wrong with the entry.
const char* serverofentry(const char* entry, int configport, JoinAddress* server);

// The fatal text for a missing or unusable server address.
extern const char* const MISSING_ADDRESS_TEXT;

// exepath: the program's own path; entry: the argument entry or none. Fills
// target with the server's address and port and the release value for
// sessionbegin; target none for a client that joins no server (a recording
// played). The player's own settings (sensitivity, key bindings) are taken
// here, not by the bot's start-up, whose hands use the defaults. 0 on success,
// -1 on a silent failure; other failures are fatal.
int clientinit(const char* exepath, const char* entry, SessionTarget* target);
// The start-up of a client without window, sound, images or ray buffer (the
// bot): the working directory is the caller's, the release value is taken
// over releasefile, and port (when above 0) overrides the "port" key; target
// gets address, the port and the release value.
// 0 on success, -1 on a silent failure; other failures are fatal.
int clientinitheadless(const char* releasefile, uint32_t address, int port, SessionTarget* target);
void clientshutdown();
// Zeroes the ray buffer's contents (a session's last frame).
void raybufferreset();
