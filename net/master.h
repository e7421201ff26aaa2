#pragma once
// Advertising a server on the master server: one extra ENet link on which the
// server sends its player limit, name and game port once, then its player
// count whenever it changes, at most every ten seconds. Nothing the master
// sends is used. The encoders and decoders here are the one description of
// both messages, for the game server and the master alike.
#include <cstddef>
#include <cstdint>

#include "net/transport.h"

// The master server's host name: config.ini key "master", else the default.
constexpr const char* MASTER_HOST_KEY = "master";
constexpr const char* MASTER_DEFAULT_HOST = "master.brickfray.net";
constexpr int MASTER_UPDATE_SECONDS = 10;
constexpr const char* MASTER_DISCONNECT_TEXT = "\nDisconnected from Master Server\n";
// MASTER_INFO: the max-player byte, the name and its NUL, then the game port
// (16 bits, little-endian). The first servers sent no port: a message that
// ends with the name's NUL means the server is on GAME_PORT.
constexpr size_t MASTER_INFO_MAX_BYTES = 4 + SERVER_NAME_MAX_CHARS;

struct MasterInfo {
    int maxplayers; // 1..32
    uint16_t port;  // the game port, 1..65535
    char name[SERVER_NAME_MAX_CHARS + 1]; // letters, digits and spaces
};

// Copies the configured master host name (at most size - 1 characters).
void masterhostname(char* name, int size);
// The configured master server port: config.ini key "masterport" (a port
// number 1..65535), else MASTER_PORT.
constexpr const char* MASTER_PORT_KEY = "masterport";
uint16_t masterport();

// The master's list over HTTP (the browser's fetch): config.ini key
// "masterhttp" (a port number 1..65535), else MASTER_HTTP_PORT.
constexpr const char* MASTER_HTTP_KEY = "masterhttp";
constexpr uint16_t MASTER_HTTP_PORT = 32880;
uint16_t masterhttpport();

// The IPv4 address of name in network byte order: its first IPv4 address by
// name look-up, else the name read as dotted decimal, else 0.0.0.0.
uint32_t masterresolve(const char* name);

// Creates the master link host, resolves hostname and connects to it with
// connect data 16, waiting up to 2500 ms. 0 when connected, 1 otherwise; after
// a failed connect the host and its pending peer stay and are serviced like a
// working link (no retry).
int masterconnect(NetHost* link, const char* hostname, uint16_t port = MASTER_PORT);

// MASTER_INFO with the port, the server name cut to 31 characters.
size_t encodemasterinfo(const MasterInfo& info, uint8_t* out);
// 1 with the fields of a well-formed MASTER_INFO of either form; 0 for anything
// else: a limit outside 1..32, a name without its NUL, longer than 31
// characters or with other characters than letters, digits and spaces, bytes
// after it other than a port, port 0.
int decodemasterinfo(const uint8_t* bytes, size_t length, MasterInfo* info);
// MASTER_COUNT: 1 with the count of a one-byte message that does not exceed
// the server's limit; 0 otherwise.
int decodemastercount(const uint8_t* bytes, size_t length, int maxplayers, int* players);

// Queues MASTER_INFO reliably. 0 when queued, -1 when it cannot be.
int mastersendinfo(NetHost* link, int maxplayers, const char* name, uint16_t gameport);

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
