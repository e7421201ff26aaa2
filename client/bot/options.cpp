/*
 * Turns the command line into a BotOptions in one pass from left to right, then names the dump
 * file of each bot. A repeated option keeps its last value, while a second HOST is an error. The
 * host and dump fields point into argv rather than at copies, so argv must outlive the options.
 */
#include "client/bot/options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const char* const BOT_USAGE =
    "usage: bot [--count N] [--skill 0..2] [--seed N] [--seconds T] [--port P] [--dump FILE] [--spectate] HOST\n"
    "  Plays on the server at HOST (a host name or dotted address, and :PORT after it\n"
    "  for a port other than --port) as Bot1 .. BotN. It asks the server first and\n"
    "  says so when the server does not answer or is full.\n"
    "  --count N    bots to run, 1..32, each in a process of its own (default 1)\n"
    "  --skill S    0 careless, 1 fair (default), 2 sharp and set on the enemy intel\n"
    "  --seed N     seed of the bots' decisions (default 1)\n"
    "  --seconds T  play for T seconds, then settle, dump and leave (default: until stopped)\n"
    "  --port P     the server's game port (default: the \"port\" key of config.ini, or 32887)\n"
    "  --dump FILE  write the bot's copy of the map on SIGUSR1 and at exit (with several\n"
    "               bots, FILE gets the bot's number before its extension: map-3.vxl)\n"
    "  --spectate   watch as a spectator, Spectator1 .. SpectatorN: no player slot, nothing\n"
    "               done or sent, the map followed as the players change it\n"
    "  Ctrl-C or SIGTERM ends every bot at once; SIGUSR1 makes every bot dump its map;\n"
    "  SIGUSR2 makes them stop playing, settle for a few seconds, dump and leave.\n";

namespace {

// A whole decimal number within low..high.
int readnumber(const char* text, long low, long high, long* value)
{
    // The text is null when the option was the last argument. Empty text needs its own check,
    // since strtol would read it as 0 with nothing left over.
    if (!text || !*text)
        return 0;
    // strtol reports overflow through errno and leaves it alone on success, so an old value would
    // look like a failure.
    errno = 0;
    char* end;
    long v = strtol(text, &end, 10);
    // Anything left after the digits fails, so "12x" is refused; on failure the caller's value
    // stays untouched.
    if (*end || errno || v < low || v > high)
        return 0;
    *value = v;
    return 1;
}

} // namespace

int parsebotoptions(int argc, char** argv, BotOptions* o, char* error, int errorsize)
{
    *o = BotOptions{};
    error[0] = 0;
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        // Help ends the parse at once, so mistakes further along the line go unreported, but one
        // before it has already returned -1.
        if (strcmp(a, "--help") == 0 || strcmp(a, "-h") == 0)
            return 0;
        if (strncmp(a, "--", 2) != 0) {
            if (o->host) {
                snprintf(error, size_t(errorsize), "only one HOST: %s", a);
                return -1;
            }
            o->host = a;
            continue;
        }
        if (strcmp(a, "--spectate") == 0) {
            o->spectate = 1;
            continue;
        }
        // Options that reach this point take the next argument as their value; --spectate has
        // already gone on to the next one.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        long v = 0;
        int ok = 1;
        if (strcmp(a, "--count") == 0) {
            ok = readnumber(value, 1, BOT_MAX_COUNT, &v);
            o->count = int(v);
        } else if (strcmp(a, "--skill") == 0) {
            ok = readnumber(value, 0, BOT_MAX_SKILL, &v);
            o->skill = int(v);
        } else if (strcmp(a, "--seed") == 0) {
            ok = readnumber(value, 0, 0xFFFFFFFFL, &v);
            o->seed = uint32_t(v);
        } else if (strcmp(a, "--port") == 0) {
            ok = readnumber(value, 1, 65535, &v);
            o->port = int(v);
        } else if (strcmp(a, "--seconds") == 0) {
            char* end = nullptr;
            double s = value ? strtod(value, &end) : -1;
            // The checks on value come first because end is still null without one. Fractions such
            // as "2.5" pass, and a NaN fails the comparison with 0.
            ok = value && *value && !*end && s >= 0 && s < 1e7;
            o->seconds = s;
        } else if (strcmp(a, "--dump") == 0) {
            ok = value && *value;
            o->dump = value;
        } else {
            snprintf(error, size_t(errorsize), "unknown option %s", a);
            return -1;
        }
        if (!ok) {
            snprintf(error, size_t(errorsize), "%s: bad or missing value%s%s", a, value ? " " : "",
                     value ? value : "");
            return -1;
        }
        // Steps over the value, which would otherwise be read as HOST or an option.
        i++;
    }
    if (!o->host) {
        snprintf(error, size_t(errorsize), "no HOST given");
        return -1;
    }
    return 1;
}

void dumppath(const char* path, int count, int number, char* out, int size)
{
    if (count <= 1) {
        snprintf(out, size_t(size), "%s", path);
        return;
    }
    const char* slash = strrchr(path, '/');
    const char* dot = strrchr(path, '.');
    // A dot counts as the start of an extension only inside the last path part and not as its
    // first character. For bot 3, "maps.d/out" becomes "maps.d/out-3" and ".vxl" becomes ".vxl-3".
    if (!dot || (slash && dot < slash) || dot == path || (slash && dot == slash + 1))
        snprintf(out, size_t(size), "%s-%d", path, number);
    else
        snprintf(out, size_t(size), "%.*s-%d%s", int(dot - path), path, number, dot);
}
