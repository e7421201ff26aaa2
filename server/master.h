#pragma once
// The server's side of the master-server advertisement.

// Connects to the master server named by the "master" key of config.ini
// (default MASTER_HOST_DEFAULT); 0 on success, 1 on failure (the link host
// then stays in place, serviced like a working one).
int masterconnect();
// Sends max players and the server name; 0 when queued, else -1.
int mastersendinfo(int maxplayers, const char* name);
// Per tick: one service of the link; a disconnect is reported on the console.
void masterservice();
// The connected player count, when a master link exists.
void mastercount();
// Polite disconnect and host destruction at "quit".
void masterclose();

constexpr const char* MASTER_HOST_DEFAULT = "localhost";
constexpr int MASTER_PORT = 32886;
