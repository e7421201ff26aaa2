#include "server/commands.h"

#include "server/bans.h"
#include "server/fairplay.h"
#include "server/players.h"
#include "server/savemap.h"
#include "server/serverstate.h"
#include "server/spectators.h"
#include "simulation/player.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr long MAX_BAN_MINUTES = 100L * 365 * 24 * 60; // a hundred years

// "kick %i": the word, optional white space, an integer as %i reads it;
// anything after the number is ignored.
int readkick(const char* line, int* slot)
{
    if (strncmp(line, "kick", 4) != 0)
        return 0;
    char* end;
    long n = strtol(line + 4, &end, 0);
    if (end == line + 4 || n < 0 || n >= MAX_PLAYERS)
        return 0;
    *slot = int(n);
    return 1;
}

// "sN": the spectator in place N (decimal), there now; the text after it in
// rest.
int readspectator(const char* text, int* place, const char** rest)
{
    if (text[0] != 's')
        return 0;
    char* end;
    long n = strtol(text + 1, &end, 10);
    if (end == text + 1 || n < 0 || n >= SPECTATORS_MAX || !spectatoraddress(int(n)))
        return 0;
    *place = int(n);
    *rest = end;
    return 1;
}

// Whom a ban names: a player's slot (-1 for a spectator) and its address.
struct Target {
    int slot;
    uint32_t address;
};

// "N" (as %i reads it) for the player in slot N, "sN" for a spectator.
int readtarget(const char* text, Target* t, const char** rest)
{
    int place;
    if (readspectator(text, &place, rest)) {
        *t = {-1, spectatoraddress(place)};
        return 1;
    }
    char* end;
    long slot = strtol(text, &end, 0);
    if (end == text || slot < 0 || slot >= MAX_PLAYERS || !players[slot].connected || !players[slot].peer)
        return 0;
    *t = {int(slot), netpeeraddress(players[slot].peer)};
    *rest = end;
    return 1;
}

// "ban N [MINUTES] [REASON]": the player in slot N or the spectator sN,
// MINUTES 1..MAX_BAN_MINUTES (without: for ever); it is kicked.
int runban(const char* args)
{
    Target target;
    const char* p;
    if (!readtarget(args, &target, &p))
        return 0;
    char* end;
    while (*p == ' ')
        p++;
    long minutes = 0;
    if (*p >= '0' && *p <= '9') {
        minutes = strtol(p, &end, 10);
        if (minutes < 1 || minutes > MAX_BAN_MINUTES || (*end && *end != ' '))
            return 0;
        p = end;
        while (*p == ' ')
            p++;
    }
    uint32_t address = target.address;
    int64_t until = minutes ? serversecond() + minutes * 60 : BAN_FOREVER;
    // A spectator at the address is dropped with the refusal.
    refuseaddress(address, until, *p ? p : "banned");
    if (target.slot >= 0)
        removeplayer(target.slot, 1);
    char text[INET_ADDRSTRLEN];
    banformataddress(address, text, sizeof text);
    if (minutes)
        printf("\nBanned %s for %ld minutes\n", text, minutes);
    else
        printf("\nBanned %s for ever\n", text);
    return 1;
}

int rununban(const char* args)
{
    uint32_t address;
    if (!banparseaddress(args, &address))
        return 0;
    if (banremove(&server.bans, address)) {
        if (banssave(server.bans, BANS_FILE) != 0)
            printf("\nCould not write %s\n", BANS_FILE);
        printf("\nUnbanned %s\n", args);
    } else {
        printf("\n%s is not banned\n", args);
    }
    return 1;
}

void listbans()
{
    bansexpire(&server.bans, serversecond());
    printf("\nBans: %d\n", server.bans.count);
    for (int i = 0; i < server.bans.count; i++) {
        char line[BAN_LINE_SIZE];
        banformatline(server.bans.bans[i], line, sizeof line);
        printf("%s\n", line);
    }
}

// The ban commands; 0 when line is none of them or malformed.
int runbancommand(const char* line)
{
    if (strncmp(line, "ban ", 4) == 0)
        return runban(line + 4);
    if (strncmp(line, "unban ", 6) == 0)
        return rununban(line + 6);
    if (strcmp(line, "bans") == 0) {
        listbans();
        return 1;
    }
    return 0;
}

// "kick sN": the spectator in place N; anything after the number is ignored.
int readspectatorkick(const char* line, int* place)
{
    const char* rest;
    return strncmp(line, "kick s", 6) == 0 && readspectator(line + 5, place, &rest);
}

// The spectator leaves and its address is refused as a kicked player's is.
void kickspectator(int place)
{
    uint32_t address = spectatoraddress(place);
    spectatorkick(place);
    refuseaddress(address, serversecond() + KICK_REFUSAL_SECONDS, "kicked");
    fflush(stdout);
}

int runline()
{
    char* line = server.consoleline;
    int slot;
    if (readkick(line, &slot) && players[slot].connected) {
        line[0] = 0;
        removeplayer(slot, 1, DISCONNECT_KICKED);
        return CONSOLE_CONTINUE;
    }
    int place;
    if (readspectatorkick(line, &place)) {
        line[0] = 0;
        kickspectator(place);
        return CONSOLE_CONTINUE;
    }
    if (strcmp(line, "spectators") == 0) {
        spectatorslist();
        line[0] = 0;
        return CONSOLE_CONTINUE;
    }
    if (runbancommand(line)) {
        fflush(stdout);
        line[0] = 0;
        return CONSOLE_CONTINUE;
    }
    if (strcmp(line, "quit") == 0)
        return CONSOLE_QUIT;
    if (strncmp(line, "savemap ", 8) == 0) {
        char reply[128];
        savemap(line + 8, reply, sizeof reply);
        printf("\n%s\n", reply);
        fflush(stdout);
        line[0] = 0;
        return CONSOLE_CONTINUE;
    }
    if (strcmp(line, "ticks") == 0) {
        // The fewest since the last look: a later look shows only what came after.
        printf("\nTicks: %d in the last second, at least %d a second, %lld in all\n", server.secondticks,
               server.fewestknown ? server.fewestticks : server.secondticks, static_cast<long long>(server.ticks));
        fflush(stdout);
        server.fewestknown = 0;
        line[0] = 0;
        return CONSOLE_CONTINUE;
    }
    if (strcmp(line, "fairplay") == 0) {
        fairplayreport();
        line[0] = 0;
        return CONSOLE_CONTINUE;
    }
    printf("\nInvalid command\n");
    fflush(stdout);
    line[0] = 0;
    return CONSOLE_CONTINUE;
}

} // namespace

int consolekey(int key)
{
    char* line = server.consoleline;
    size_t n = strlen(line);
    switch (key) {
    case 0:
        return CONSOLE_CONTINUE;
    // Backspace; on an empty line it does nothing, which keeps n - 1 from wrapping.
    case 8:
        if (n) {
            line[n - 1] = 0;
            printf("\n%s", line);
            fflush(stdout);
        }
        return CONSOLE_CONTINUE;
    case 13:
        return n ? runline() : CONSOLE_CONTINUE;
    default:
        // The last byte is reserved for the terminator; keys beyond that are dropped.
        if (n < CONSOLE_LINE_SIZE - 1) {
            line[n] = char(key);
            line[n + 1] = 0;
        }
        return CONSOLE_CONTINUE;
    }
}
