#pragma once
// Refused addresses: the operator's bans and the short refusal that follows a
// kick. The list lives in bans.txt in the server's folder, one ban a line:
//
//     ADDRESS UNTIL REASON
//
// ADDRESS a dotted IPv4 address, UNTIL "never" or the UTC second the ban
// ends as YYYY-MM-DDTHH:MM:SSZ, REASON the rest of the line (printable
// characters, may be empty). Blank lines and lines starting with '#' are
// ignored.
#include <cstdint>

constexpr int MAX_BANS = 512;
constexpr int BAN_REASON_SIZE = 48;
constexpr int BAN_LINE_SIZE = 128;
constexpr int64_t BAN_FOREVER = -1;        // the until of a ban without end
constexpr int KICK_REFUSAL_SECONDS = 300;  // how long a kicked address is refused
constexpr const char* BANS_FILE = "bans.txt";

struct Ban {
    uint32_t address; // network byte order
    int64_t until;    // wall-clock second it ends, or BAN_FOREVER
    char reason[BAN_REASON_SIZE];
};

struct BanList {
    Ban bans[MAX_BANS];
    int count;
};

enum BanLineResult { BANLINE_DAMAGED = 0, BANLINE_BAN = 1, BANLINE_EMPTY = 2 };

// Reads one line of the file (without its line end).
BanLineResult banparseline(const char* line, Ban* ban);
// The line of the file for ban, without the line end.
void banformatline(const Ban& ban, char* out, int size);
// ADDRESS as the file and the console write it.
void banformataddress(uint32_t address, char* out, int size);
// A dotted IPv4 address; 1 when text is one.
int banparseaddress(const char* text, uint32_t* address);

// Empties list and reads path into it; a missing file is an empty list. Each
// damaged line is skipped with a console line naming it; bans that ended
// before now are dropped. The number of damaged lines.
int bansload(BanList* list, const char* path, int64_t now);
// Writes list to path through a temporary file renamed over it, so that the
// file is always whole. 0 when written.
int banssave(const BanList& list, const char* path);

// Refuses address until then (BAN_FOREVER: for ever). An address already in
// the list keeps the later end and that ban's reason. Bans that ended before
// now are dropped first; when the list is still full the temporary ban that
// ends soonest gives way. 0 when added, -1 when the list is full of bans
// without end.
int banadd(BanList* list, uint32_t address, int64_t until, const char* reason, int64_t now);
// 1 when address was in the list (it is not any more).
int banremove(BanList* list, uint32_t address);
// 1 when address is refused at now.
int banned(const BanList& list, uint32_t address, int64_t now);
// Drops the bans that ended before now.
void bansexpire(BanList* list, int64_t now);
