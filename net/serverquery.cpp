// Encoding and decoding of the server query and its answer.
#include "net/serverquery.h"

#include <cstring>

#include "net/wire.h"

namespace {

bool versionok(int version)
{
    return version == QUERY_VERSION_FIRST || version == QUERY_VERSION;
}

void writeheader(uint8_t* out, uint8_t version, uint8_t kind, uint32_t token)
{
    memcpy(out, QUERY_MAGIC, sizeof QUERY_MAGIC);
    out[4] = version;
    out[5] = kind;
    wirewrite32(out + 6, token);
}

// The length is tested first, so the version and kind bytes are read only when they exist. The
// token and version are written only on success.
int readheader(const uint8_t* bytes, size_t length, uint8_t kind, uint32_t* token, uint8_t* version)
{
    if (length < QUERY_HEADER_BYTES || !isquerydatagram(bytes, length) || !versionok(bytes[4]) || bytes[5] != kind)
        return 0;
    *version = bytes[4];
    *token = wireread32(bytes + 6);
    return 1;
}

// With the present limits this is 655 bytes for version 1 (10 + 5 + 32 + 32 + 32 * 18) and 657 for
// version 2.
size_t requestbytes(uint8_t version)
{
    return version == QUERY_VERSION_FIRST ? QUERY_FIRST_REQUEST_BYTES : QUERY_REQUEST_BYTES;
}

// The text at *at, ended by a NUL inside the datagram after at most maxchars
// characters; *at moves past the NUL.
int readtext(const uint8_t* bytes, size_t length, size_t* at, char* out, size_t maxchars)
{
    size_t n = 0;
    // The count may go one past maxchars so that a text too long shows: for a limit of 15, a name
    // of 15 stops at its NUL with n 15, a longer one stops at 16 and is refused.
    while (*at + n < length && n <= maxchars && bytes[*at + n])
        n++;
    // Also refuses a text that reaches the end of the datagram without a NUL. On success out needs
    // maxchars + 1 bytes.
    if (*at + n >= length || n > maxchars)
        return 0;
    memcpy(out, bytes + *at, n);
    out[n] = 0;
    *at += n + 1;
    return 1;
}

bool teamok(int team)
{
    return team == 0 || team == 1 || team == QUERY_NO_TEAM;
}

// Guards the narrowing casts in encodequeryanswer: without it a score of 256 would go out as 0.
bool byteok(int value)
{
    return value >= 0 && value <= 255;
}

} // namespace

int isquerydatagram(const uint8_t* bytes, size_t length)
{
    return length >= sizeof QUERY_MAGIC && memcmp(bytes, QUERY_MAGIC, sizeof QUERY_MAGIC) == 0;
}

size_t encodequeryrequest(uint32_t token, uint8_t* out, uint8_t version)
{
    size_t length = requestbytes(version);
    // Clears the padding, which decodequeryrequest requires to be zero, before the header goes
    // over it.
    memset(out, 0, length);
    writeheader(out, version, QUERY_KIND_REQUEST, token);
    return length;
}

int decodequeryrequest(const uint8_t* bytes, size_t length, uint32_t* token, uint8_t* version)
{
    // readheader runs first because the length to compare with depends on the version it stores.
    if (!readheader(bytes, length, QUERY_KIND_REQUEST, token, version) || length != requestbytes(*version))
        return 0;
    for (size_t i = QUERY_HEADER_BYTES; i < length; i++)
        if (bytes[i])
            return 0;
    return 1;
}

size_t encodequeryanswer(const QueryAnswer& a, uint8_t* out)
{
    // The whole record is checked before the first byte is written, so a refused one leaves out
    // untouched. The spectator counts must be in range for version 1 too, though they are not sent
    // there.
    if (!versionok(a.version) || a.maxplayers < 1 || a.maxplayers > QUERY_PLAYERS_MAX || a.playercount < 0 ||
        a.playercount > a.maxplayers || !byteok(a.caplimit) || !byteok(a.score[0]) || !byteok(a.score[1]) ||
        a.spectatorlimit < 0 || a.spectatorlimit > QUERY_SPECTATORS_MAX || a.spectators < 0 ||
        a.spectators > a.spectatorlimit)
        return 0;
    // One bit per slot, which is why slots must stay below 32. Slots 3 and 5 give 0x28, and a
    // second 3 finds its bit set. The range test comes before the shift, which would be undefined
    // for 32 or more.
    uint32_t seen = 0;
    for (int i = 0; i < a.playercount; i++) {
        const QueryPlayer& p = a.players[i];
        if (p.slot < 0 || p.slot >= QUERY_PLAYERS_MAX || (seen >> p.slot & 1) || !teamok(p.team))
            return 0;
        seen |= 1u << p.slot;
    }
    writeheader(out, uint8_t(a.version), QUERY_KIND_ANSWER, a.token);
    size_t n = QUERY_HEADER_BYTES;
    out[n++] = uint8_t(a.maxplayers);
    out[n++] = uint8_t(a.caplimit);
    out[n++] = uint8_t(a.score[0]);
    out[n++] = uint8_t(a.score[1]);
    out[n++] = uint8_t(a.playercount);
    n += wirewritetext(out + n, a.servername, SERVER_NAME_MAX_CHARS);
    n += wirewritetext(out + n, a.mapname, MAP_NAME_MAX_CHARS);
    for (int i = 0; i < a.playercount; i++) {
        out[n++] = uint8_t(a.players[i].slot);
        out[n++] = uint8_t(a.players[i].team);
        n += wirewritetext(out + n, a.players[i].name, NAME_MAX_CHARS);
    }
    if (a.version != QUERY_VERSION_FIRST) {
        out[n++] = uint8_t(a.spectators);
        out[n++] = uint8_t(a.spectatorlimit);
    }
    return n;
}

int decodequeryanswer(const uint8_t* bytes, size_t length, QueryAnswer* a)
{
    uint8_t version;
    // The last test covers the five fixed bytes after the header, so they are read below without
    // further checks.
    if (length > QUERY_ANSWER_MAX_BYTES || !readheader(bytes, length, QUERY_KIND_ANSWER, &a->token, &version) ||
        length < QUERY_HEADER_BYTES + 5)
        return 0;
    a->version = version;
    size_t at = QUERY_HEADER_BYTES;
    a->maxplayers = bytes[at++];
    a->caplimit = bytes[at++];
    a->score[0] = bytes[at++];
    a->score[1] = bytes[at++];
    a->playercount = bytes[at++];
    // Bounds playercount by 32 through maxplayers, which keeps the loop below inside the players
    // array.
    if (a->maxplayers < 1 || a->maxplayers > QUERY_PLAYERS_MAX || a->playercount > a->maxplayers)
        return 0;
    if (!readtext(bytes, length, &at, a->servername, SERVER_NAME_MAX_CHARS) ||
        !readtext(bytes, length, &at, a->mapname, MAP_NAME_MAX_CHARS))
        return 0;
    uint32_t seen = 0;
    for (int i = 0; i < a->playercount; i++) {
        QueryPlayer& p = a->players[i];
        // Covers slot and team only; readtext checks the bounds of the name itself.
        if (at + 2 > length)
            return 0;
        p.slot = bytes[at++];
        p.team = bytes[at++];
        if (p.slot >= QUERY_PLAYERS_MAX || (seen >> p.slot & 1) || !teamok(p.team))
            return 0;
        seen |= 1u << p.slot;
        if (!readtext(bytes, length, &at, p.name, NAME_MAX_CHARS))
            return 0;
    }
    // Version 1 carries no spectators, so its record gets zeros instead of whatever the caller's
    // memory held.
    a->spectators = a->spectatorlimit = 0;
    if (version != QUERY_VERSION_FIRST) {
        if (at + 2 > length)
            return 0;
        a->spectators = bytes[at++];
        a->spectatorlimit = bytes[at++];
        if (a->spectatorlimit > QUERY_SPECTATORS_MAX || a->spectators > a->spectatorlimit)
            return 0;
    }
    // Bytes left over after the last field make the answer malformed.
    return at == length;
}
