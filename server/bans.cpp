/*
 * Keeps a caller-owned, unordered array of refused IPv4 addresses and turns it into text and back.
 * Loading parses one line at a time into a Ban and hands it to banadd, the one place that appends
 * entries, so bans from the file follow the same rules on duplicates and a full list as new ones.
 * The current time comes in from the caller as now. Adding, removing and expiring change memory
 * only; the file changes when banssave is called.
 */
#include "server/bans.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <unistd.h>

namespace {

// A ban is over from its end second on: until 100 has ended at now 100. BAN_FOREVER is -1 and
// would pass the second test, so it is ruled out first.
int ended(const Ban& ban, int64_t now)
{
    return ban.until != BAN_FOREVER && ban.until <= now;
}

// "YYYY-MM-DDTHH:MM:SSZ" as the UTC second it names; 1 when text is exactly
// that and a real date and time.
int parseutc(const char* text, int64_t* second)
{
    int year, month, day, hour, minute, sec, used = 0;
    // sscanf returns 6 even when the closing Z is missing; used is set only after the Z has
    // matched, so it proves the end of the text.
    if (strlen(text) != 20 ||
        sscanf(text, "%4d-%2d-%2dT%2d:%2d:%2dZ%n", &year, &month, &day, &hour, &minute, &sec, &used) != 6 ||
        used != 20)
        return 0;
    // %2d also takes a sign or leading spaces, such as +5 for a day, so each digit position is
    // checked by itself.
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18})
        if (text[i] < '0' || text[i] > '9')
            return 0;
    tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = sec;
    time_t made = timegm(&t);
    // timegm carries fields that are out of range (the 30th of February
    // becomes a day in March): a date that does not come back unchanged is
    // not a real one.
    tm back{};
    if (!gmtime_r(&made, &back) || back.tm_year != year - 1900 || back.tm_mon != month - 1 || back.tm_mday != day ||
        back.tm_hour != hour || back.tm_min != minute || back.tm_sec != sec)
        return 0;
    *second = int64_t(made);
    return 1;
}

void formatutc(int64_t second, char* out, int size)
{
    time_t t = time_t(second);
    tm parts{};
    gmtime_r(&t, &parts);
    strftime(out, size_t(size), "%Y-%m-%dT%H:%M:%SZ", &parts);
}

// The reason as kept: printable characters only, cut to fit.
void takereason(const char* text, char* out)
{
    // Replacing other bytes with '?' and cutting at 47 characters keeps a stored reason to what
    // banparseline accepts; otherwise a saved ban could be skipped as damaged on the next load.
    int n = 0;
    for (; text[n] && n < BAN_REASON_SIZE - 1; n++)
        out[n] = text[n] >= 0x20 && text[n] < 0x7F ? text[n] : '?';
    out[n] = 0;
}

// The next word of *text (up to a space or the end), with the spaces after it
// skipped; 0 when the word does not fit size.
int takeword(const char** text, char* word, int size)
{
    const char* p = *text;
    int n = 0;
    while (p[n] && p[n] != ' ') {
        if (n >= size - 1)
            return 0;
        word[n] = p[n];
        n++;
    }
    word[n] = 0;
    p += n;
    while (*p == ' ')
        p++;
    *text = p;
    return n > 0;
}

// Moves the last entry into the gap, so index i then holds another ban and a loop that removes as
// it goes must allow for that.
void removeat(BanList* list, int i)
{
    list->bans[i] = list->bans[list->count - 1];
    list->count--;
}

} // namespace

int banparseaddress(const char* text, uint32_t* address)
{
    in_addr a;
    if (inet_pton(AF_INET, text, &a) != 1)
        return 0;
    *address = a.s_addr;
    return 1;
}

void banformataddress(uint32_t address, char* out, int size)
{
    in_addr a;
    a.s_addr = address;
    if (!inet_ntop(AF_INET, &a, out, socklen_t(size)) && size > 0)
        out[0] = 0;
}

BanLineResult banparseline(const char* line, Ban* ban)
{
    const char* p = line;
    while (*p == ' ')
        p++;
    if (!*p || *p == '#')
        return BANLINE_EMPTY;
    char address[INET_ADDRSTRLEN], until[24];
    // Collected here first, so that *ban stays untouched unless the whole line is good.
    Ban parsed{};
    if (!takeword(&p, address, sizeof address) || !banparseaddress(address, &parsed.address) ||
        !takeword(&p, until, sizeof until))
        return BANLINE_DAMAGED;
    if (strcmp(until, "never") == 0)
        parsed.until = BAN_FOREVER;
    else if (!parseutc(until, &parsed.until))
        return BANLINE_DAMAGED;
    // takeword has skipped the spaces, so p is at the reason or at the terminating zero. A reason
    // of 48 characters or more is refused here, not cut as in takereason.
    size_t n = strlen(p);
    if (n >= size_t(BAN_REASON_SIZE))
        return BANLINE_DAMAGED;
    for (size_t i = 0; i < n; i++)
        if (p[i] < 0x20 || p[i] >= 0x7F)
            return BANLINE_DAMAGED;
    memcpy(parsed.reason, p, n + 1);
    *ban = parsed;
    return BANLINE_BAN;
}

void banformatline(const Ban& ban, char* out, int size)
{
    char address[INET_ADDRSTRLEN], until[24];
    banformataddress(ban.address, address, sizeof address);
    if (ban.until == BAN_FOREVER)
        snprintf(until, sizeof until, "never");
    else
        formatutc(ban.until, until, sizeof until);
    snprintf(out, size_t(size), "%s %s %s", address, until, ban.reason);
}

int bansload(BanList* list, const char* path, int64_t now)
{
    list->count = 0;
    FILE* f = fopen(path, "rb");
    if (!f)
        return 0;
    char line[BAN_LINE_SIZE];
    int number = 0, damaged = 0, toolong = 0;
    while (fgets(line, sizeof line, f)) {
        size_t n = strlen(line);
        int whole = n > 0 && line[n - 1] == '\n';
        // The buffer filled up before a line end. The pieces are passed over and the last one
        // counts as a single damaged line, which keeps number in step with the file.
        if (!whole && !feof(f)) {
            toolong = 1; // the rest of this line follows in the next reads
            continue;
        }
        number++;
        while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r'))
            line[--n] = 0;
        Ban ban;
        BanLineResult result = toolong ? BANLINE_DAMAGED : banparseline(line, &ban);
        toolong = 0;
        if (result == BANLINE_DAMAGED) {
            printf("%s line %d skipped: not ADDRESS never|YYYY-MM-DDTHH:MM:SSZ REASON\n", path, number);
            damaged++;
        } else if (result == BANLINE_BAN && !ended(ban, now) &&
                   banadd(list, ban.address, ban.until, ban.reason, now) != 0) {
            printf("%s line %d skipped: more than %d bans\n", path, number, MAX_BANS);
        }
    }
    fclose(f);
    return damaged;
}

int banssave(const BanList& list, const char* path)
{
    char temporary[256];
    snprintf(temporary, sizeof temporary, "%s.new", path);
    FILE* f = fopen(temporary, "wb");
    if (!f)
        return -1;
    int failed = 0;
    for (int i = 0; i < list.count; i++) {
        char line[BAN_LINE_SIZE];
        banformatline(list.bans[i], line, sizeof line);
        failed |= fprintf(f, "%s\n", line) < 0;
    }
    // The data is flushed to disk before the rename, so that a crash does not leave path naming a
    // half-written file. fclose runs even after an earlier failure, to release the handle.
    failed |= fflush(f) != 0 || fsync(fileno(f)) != 0;
    failed |= fclose(f) != 0;
    if (failed || rename(temporary, path) != 0) {
        remove(temporary);
        return -1;
    }
    return 0;
}

void bansexpire(BanList* list, int64_t now)
{
    // Runs downwards because removeat brings in the last entry, which has then been checked
    // already; going up would skip it.
    for (int i = list->count - 1; i >= 0; i--)
        if (ended(list->bans[i], now))
            removeat(list, i);
}

int banadd(BanList* list, uint32_t address, int64_t until, const char* reason, int64_t now)
{
    bansexpire(list, now);
    for (int i = 0; i < list->count; i++) {
        Ban& ban = list->bans[i];
        if (ban.address != address)
            continue;
        // An equal or earlier end changes nothing and still returns 0: a ban until 500 keeps its
        // end and reason when 300 comes in.
        if (ban.until != BAN_FOREVER && (until == BAN_FOREVER || until > ban.until)) {
            ban.until = until;
            takereason(reason, ban.reason);
        }
        return 0;
    }
    if (list->count == MAX_BANS) {
        int soonest = -1;
        for (int i = 0; i < list->count; i++)
            if (list->bans[i].until != BAN_FOREVER &&
                (soonest < 0 || list->bans[i].until < list->bans[soonest].until))
                soonest = i;
        if (soonest < 0)
            return -1;
        removeat(list, soonest);
    }
    Ban& ban = list->bans[list->count++];
    ban.address = address;
    ban.until = until;
    takereason(reason, ban.reason);
    return 0;
}

int banremove(BanList* list, uint32_t address)
{
    // The first match is enough, since banadd keeps one entry per address.
    for (int i = 0; i < list->count; i++)
        if (list->bans[i].address == address) {
            removeat(list, i);
            return 1;
        }
    return 0;
}

// Tests the end itself, so an ended ban that bansexpire has not dropped yet refuses nobody.
int banned(const BanList& list, uint32_t address, int64_t now)
{
    for (int i = 0; i < list.count; i++)
        if (list.bans[i].address == address && !ended(list.bans[i], now))
            return 1;
    return 0;
}
