#include "server/commands.h"

#include "server/players.h"
#include "server/savemap.h"
#include "server/serverstate.h"
#include "simulation/player.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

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

int runline()
{
    char* line = server.consoleline;
    int slot;
    if (readkick(line, &slot) && players[slot].connected) {
        line[0] = 0;
        removeplayer(slot, 1);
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
        if (n < CONSOLE_LINE_SIZE - 1) {
            line[n] = char(key);
            line[n + 1] = 0;
        }
        return CONSOLE_CONTINUE;
    }
}
