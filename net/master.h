#pragma once
// Advertising a server on the master server: one extra ENet link on which the
// server sends its player limit and name once, then its player count whenever
// it changes, at most every ten seconds. Nothing the master sends is used.
#include <cstddef>
#include <cstdint>

#include "net/transport.h"

// The master server's host name: config.ini key "master", else the default.
constexpr const char* MASTER_HOST_KEY = "master";
constexpr const char* MASTER_DEFAULT_HOST = "master.brickfray.net";
constexpr int MASTER_UPDATE_SECONDS = 10;
constexpr const char* MASTER_DISCONNECT_TEXT = "\nDisconnected from Master Server\n";
// MASTER_INFO: the max-player byte, the name and its NUL.
constexpr size_t MASTER_INFO_MAX_BYTES = 2 + SERVER_NAME_MAX_CHARS;

// Copies the configured master host name (at most size - 1 characters).
void masterhostname(char* name, int size);
// The configured master server port: config.ini key "masterport" (a port
// number 1..65535), else MASTER_PORT.
constexpr const char* MASTER_PORT_KEY = "masterport";
uint16_t masterport();

// The IPv4 address of name in network byte order: its first IPv4 address by
// name look-up, else the name read as dotted decimal, else 0.0.0.0.
uint32_t masterresolve(const char* name);

// Creates the master link host, resolves hostname and connects to it with
// connect data 16, waiting up to 2500 ms. 0 when connected, 1 otherwise; after
// a failed connect the host and its pending peer stay and are serviced like a
// working link (no retry).
int masterconnect(NetHost* link, const char* hostname, uint16_t port = MASTER_PORT);

// MASTER_INFO, the server name cut to 31 characters.
size_t encodemasterinfo(int maxplayers, const char* name, uint8_t* out);
// 1 with the fields for a packet of at least two bytes whose name ends inside
// it; 0 otherwise. name holds SERVER_NAME_MAX_CHARS + 1.
int decodemasterinfo(const uint8_t* bytes, size_t length, int* maxplayers, char* name);

// Queues MASTER_INFO reliably. 0 when queued, -1 when it cannot be.
int mastersendinfo(NetHost* link, int maxplayers, const char* name);

// The count update of one server tick. When *pending is set and now (a
// wall-clock second) is later than *nextupdate, the update is due: it is sent
// if a master peer exists, *nextupdate = now + 10 and *pending = 0. The packet
// refers to *playercount itself, so the value that leaves is its lowest byte
// when ENet builds the datagram. Answers 1 when a count was queued.
int mastercount(NetHost* link, const int* playercount, int* pending, int64_t* nextupdate, int64_t now);

// One service of the master link with a 0 ms wait; received packets are
// dropped. Answers 1 when the master dropped the link (the caller prints
// MASTER_DISCONNECT_TEXT); the link has no peer from then on.
int masterservice(NetHost* link);

// Ends the link politely (netclose); the host stays for nethostdestroy.
void masterdisconnect(NetHost* link);
