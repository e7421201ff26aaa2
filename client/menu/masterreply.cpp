// Reading /servers.json with nlohmann::json, without exceptions: the parse
// reports failure as a discarded value and every field's kind is checked
// before it is read.
#include "client/menu/masterreply.h"

#include <arpa/inet.h>
#include <cstdint>
#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::json;

// 1 with the field's value when it is an integer within lo..hi.
int intfield(const Json& entry, const char* key, int64_t lo, int64_t hi, int* value)
{
    auto it = entry.find(key);
    if (it == entry.end() || !it->is_number_integer())
        return 0;
    if (it->is_number_unsigned() && it->get<uint64_t>() > uint64_t(hi))
        return 0;
    int64_t v = it->get<int64_t>();
    if (v < lo || v > hi)
        return 0;
    *value = int(v);
    return 1;
}

// 1 with the field's text when it is a string of at most maxchars printable
// ASCII characters; an absent field reads as "" when optional.
int textfield(const Json& entry, const char* key, size_t maxchars, bool optional, const char** text)
{
    auto it = entry.find(key);
    if (it == entry.end()) {
        *text = "";
        return optional;
    }
    if (!it->is_string())
        return 0;
    const std::string& s = it->get_ref<const std::string&>();
    if (s.size() > maxchars)
        return 0;
    for (char c : s)
        if (c < 0x20 || c > 0x7E)
            return 0;
    *text = s.c_str();
    return 1;
}

// 1 with the address when the field is a dotted IPv4 address of one host.
int addressfield(const Json& entry, uint32_t* address)
{
    const char* text;
    in_addr in;
    if (!textfield(entry, "address", INET_ADDRSTRLEN - 1, false, &text) || inet_pton(AF_INET, text, &in) != 1)
        return 0;
    uint32_t host = ntohl(in.s_addr);
    uint32_t first = host >> 24;
    if (first == 0 || first >= 224) // "this network", multicast, reserved and broadcast
        return 0;
    *address = in.s_addr;
    return 1;
}

// 1 with the spectators and their places of an entry that has both in
// range, or -1 for both when it has neither (a master older than them).
int spectatorfields(const Json& entry, int* spectators, int* places)
{
    *spectators = *places = -1;
    if (!entry.contains("spectators") && !entry.contains("spectatorlimit"))
        return 1;
    return intfield(entry, "spectatorlimit", 0, QUERY_SPECTATORS_MAX, places) &&
           intfield(entry, "spectators", 0, *places, spectators);
}

int addentry(const Json& entry, ServerList* list)
{
    if (!entry.is_object())
        return -1;
    uint32_t address;
    int port, limit, players, spectators, places;
    const char *name, *map;
    if (!addressfield(entry, &address) || !intfield(entry, "port", 1, 65535, &port) ||
        !intfield(entry, "limit", 1, QUERY_PLAYERS_MAX, &limit) || !intfield(entry, "players", 0, limit, &players) ||
        !textfield(entry, "name", SERVER_NAME_MAX_CHARS, false, &name) ||
        !textfield(entry, "map", MAP_NAME_MAX_CHARS, true, &map) || !spectatorfields(entry, &spectators, &places))
        return -1;
    int row = serverlistadd(list, address, uint16_t(port), name, players, limit, map);
    if (row >= 0) {
        list->rows[row].spectators = spectators;
        list->rows[row].places = places;
    }
    return row;
}

} // namespace

MasterReplyStatus decodemasterreply(const char* bytes, size_t length, ServerList* list, int* skipped)
{
    serverlistclear(list);
    *skipped = 0;
    if (length > MASTER_REPLY_MAX_BYTES)
        return MASTER_REPLY_TOO_LARGE;
    Json reply = Json::parse(bytes, bytes + length, nullptr, false);
    if (reply.is_discarded())
        return MASTER_REPLY_NOT_JSON;
    if (!reply.is_object())
        return MASTER_REPLY_NO_LIST;
    auto servers = reply.find("servers");
    if (servers == reply.end() || !servers->is_array())
        return MASTER_REPLY_NO_LIST;
    for (const Json& entry : *servers)
        if (addentry(entry, list) < 0)
            ++*skipped;
    return MASTER_REPLY_OK;
}

const char* masterreplyproblem(MasterReplyStatus status)
{
    switch (status) {
    case MASTER_REPLY_TOO_LARGE: return "the master's list is too large";
    case MASTER_REPLY_NOT_JSON: return "the master's reply is not JSON";
    case MASTER_REPLY_NO_LIST: return "the master's reply holds no server list";
    default: return "";
    }
}
