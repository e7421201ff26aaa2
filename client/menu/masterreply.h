#pragma once
// The master server's list (/servers.json) read into the browser's rows. The
// reply comes from the network and is trusted in nothing: its size is
// capped, it must be JSON of the expected shape, and each entry whose fields
// are missing, of the wrong kind or out of range is skipped.
#include <cstddef>

#include "client/menu/serverlist.h"

// Longer replies are refused unread: 10,000 servers take about 1.4 MB.
constexpr size_t MASTER_REPLY_MAX_BYTES = 4u << 20;

enum MasterReplyStatus {
    MASTER_REPLY_OK,
    MASTER_REPLY_TOO_LARGE,
    MASTER_REPLY_NOT_JSON,
    MASTER_REPLY_NO_LIST, // JSON, but no object with a "servers" array
};

// Fills list (cleared first) with the servers of a well-formed reply: each
// entry an object with "address" (a dotted IPv4 address of one host: not
// 0.x.x.x, multicast or broadcast), "port" (1..65535), "name" (at most 31
// printable characters), "players" (0..limit) and "limit" (1..32), and
// optionally "map" (at most 31 printable characters) and, both or neither,
// "spectatorlimit" (0..32) and "spectators" (0..spectatorlimit); other fields are
// ignored. Entries beyond SERVER_LIST_MAX and second entries of one address
// and port are left out. skipped counts the entries left out.
MasterReplyStatus decodemasterreply(const char* bytes, size_t length, ServerList* list, int* skipped);
// A line for the player about a status other than MASTER_REPLY_OK.
const char* masterreplyproblem(MasterReplyStatus status);
