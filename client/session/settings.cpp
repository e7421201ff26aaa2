// The table of the client's config.ini keys and the bind lines.
#include "client/session/settings.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "client/play/bindings.h"
#include "client/play/keynames.h"
#include "net/gameport.h"
#include "platform/config.h"
#include "platform/filebytes.h"
#include "render/draw2d.h"
#include "render/render.h"

namespace {

enum SettingKind {
    SETTING_RANGE,      // an integer brought into low..high
    SETTING_FLAG,       // 0, or 1 for any other integer
    SETTING_SCREEN,     // 0 (the desktop's), or an integer brought into low..high
    SETTING_HUNDREDTHS, // a decimal kept in hundredths, brought into low..high
};

// The member pointer lets one piece of code read and write any field, without a case for each key.
// low and high are in the stored unit, so in hundredths for SETTING_HUNDREDTHS, and are not
// consulted for a flag.
struct SettingKey {
    const char* key;
    int ClientSettings::*field;
    SettingKind kind;
    int low, high;
};

// Adding a key: a field in ClientSettings, its default in
// defaultclientsettings and a line here.
constexpr SettingKey SETTING_KEYS[] = {
    {"xres", &ClientSettings::xres, SETTING_SCREEN, MIN_XRES, MAX_XRES},
    {"yres", &ClientSettings::yres, SETTING_SCREEN, MIN_YRES, MAX_YRES},
    {"windowed", &ClientSettings::windowed, SETTING_FLAG, 0, 1},
    {"vol", &ClientSettings::volume, SETTING_RANGE, 0, 10},
    {"inverty", &ClientSettings::inverty, SETTING_FLAG, 0, 1},
    {"sensitivity", &ClientSettings::sensitivity, SETTING_HUNDREDTHS, MIN_SENSITIVITY, MAX_SENSITIVITY},
    {"threads", &ClientSettings::threads, SETTING_RANGE, 1, MAX_RENDER_THREADS},
    {"hudscale", &ClientSettings::hudscale, SETTING_RANGE, 0, MAX_HUD_SCALE},
};

const SettingKey* findkey(const char* key)
{
    for (const SettingKey& k : SETTING_KEYS)
        if (strcmp(k.key, key) == 0)
            return &k;
    return nullptr;
}

// The number a value word writes: an integer, or for hundredths a decimal
// rounded to hundredths. 0 when the word is no such number.
int parsevalue(const SettingKey& k, const char* word, long* value)
{
    char* end;
    if (k.kind == SETTING_HUNDREDTHS) {
        double d = strtod(word, &end);
        // The whole word has to be a number: 1.5x stops at the x and is refused, as are inf and
        // nan. The limit of a million keeps the product below within a long; 1.25 is stored as
        // 125.
        if (end == word || *end || !std::isfinite(d) || std::fabs(d) > 1e6)
            return 0;
        *value = std::lround(d * 100);
        return 1;
    }
    // strtol reports overflow through errno but never clears it, so an old error would make a good
    // number look bad.
    errno = 0;
    *value = strtol(word, &end, 10);
    return end != word && !*end && errno == 0;
}

void formatvalue(const SettingKey& k, long value, char* text, int size)
{
    // 105 is written 1.05; the two-digit remainder keeps the zero that would otherwise turn it
    // into 1.5.
    if (k.kind == SETTING_HUNDREDTHS)
        snprintf(text, size_t(size), "%ld.%02ld", value / 100, value % 100);
    else
        snprintf(text, size_t(size), "%ld", value);
}

void readkey(const SettingKey& k, ClientSettings* s)
{
    char word[64];
    // A missing key leaves the default that readclientsettings put in the field.
    if (!readconfigvalue(k.key, word, sizeof word))
        return;
    long value;
    if (!parsevalue(k, word, &value)) {
        char fallback[32];
        // Nothing has been stored yet, so the field still holds the value that stays in force.
        formatvalue(k, s->*k.field, fallback, sizeof fallback);
        fprintf(stderr, "config.ini: %s %s is not a number; using %s\n", k.key, word, fallback);
        return;
    }
    if (k.kind == SETTING_FLAG) {
        s->*k.field = value != 0;
        return;
    }
    // Let through before the limits are applied, because 0 is a request and not a size;
    // takescreensize later replaces it with real pixels.
    if (k.kind == SETTING_SCREEN && value == 0) {
        s->*k.field = 0;
        return;
    }
    // Limited while still a long, so the later narrowing to int cannot lose anything. A vol of 15
    // is kept as 10 and reported; a vol of 10 passes silently.
    long kept = value < k.low ? k.low : value > k.high ? k.high : value;
    if (kept != value) {
        char low[32], high[32], used[32];
        formatvalue(k, k.low, low, sizeof low);
        formatvalue(k, k.high, high, sizeof high);
        formatvalue(k, kept, used, sizeof used);
        fprintf(stderr, "config.ini: %s %s is outside %s..%s; using %s\n", k.key, word, low, high, used);
    }
    s->*k.field = int(kept);
}

// The next white-space separated word of text from *at, up to end; 0 at
// the end.
int nextword(const char* text, size_t end, size_t* at, char* word, size_t size)
{
    // The cast matters: isspace is defined for unsigned char values and EOF only, and a byte above
    // 127 may be negative as a plain char.
    while (*at < end && isspace((unsigned char)text[*at]))
        (*at)++;
    if (*at >= end)
        return 0;
    size_t n = 0;
    while (*at < end && !isspace((unsigned char)text[*at])) {
        // A word too long for the buffer is cut but still stepped over whole, so the next call
        // starts at the next word. With a size of 4, threads comes back as thr.
        if (n + 1 < size)
            word[n++] = text[*at];
        (*at)++;
    }
    word[n] = 0;
    return 1;
}

} // namespace

// Holds the defaults until clientinit stores what config.ini says, a screen size of 0 included.
ClientSettings playersettings = defaultclientsettings();

ClientSettings defaultclientsettings()
{
    ClientSettings s{};
    s.xres = 800;
    s.yres = 600;
    s.volume = 10;
    s.port = GAME_PORT;
    s.threads = defaultrenderthreads();
    // In hundredths, so this is a sensitivity of 1.00.
    s.sensitivity = 100;
    return s;
}

ClientSettings readclientsettings()
{
    ClientSettings s = defaultclientsettings();
    for (const SettingKey& k : SETTING_KEYS)
        readkey(k, &s);
    GamePortSetting port = readgameport();
    if (port.invalid)
        fprintf(stderr, "config.ini: port %s is not a port; using %d\n", port.value, int(GAME_PORT));
    // Taken in either case, so the message above relies on readgameport giving GAME_PORT for an
    // invalid entry. The port has no row in SETTING_KEYS, and settingtext therefore does not know
    // it.
    s.port = port.port;
    return s;
}

const char* settingkey(int index)
{
    // Taken from the table itself, so a new row needs no change here. A caller can count up from 0
    // until nullptr to visit every key.
    constexpr int count = int(sizeof SETTING_KEYS / sizeof SETTING_KEYS[0]);
    return index >= 0 && index < count ? SETTING_KEYS[index].key : nullptr;
}

int settingtext(const ClientSettings& s, const char* key, char* text, int size)
{
    const SettingKey* k = findkey(key);
    if (!k)
        return 0;
    formatvalue(*k, s.*k->field, text, size);
    return 1;
}

// Each good line takes effect as it is read, and a bad one further down does not undo it. The
// result counts the bad bind lines; a null report only silences the messages.
int readbindings(const char* path, FILE* report)
{
    std::vector<uint8_t> bytes;
    if (readwholefile(path, &bytes) != 0)
        return 0; // no config.ini: the defaults
    const char* text = reinterpret_cast<const char*>(bytes.data());
    size_t size = bytes.size();
    int boundon[ACTION_COUNT] = {}; // the line that bound each action
    int ignored = 0, number = 0;
    for (size_t begin = 0; begin < size;) {
        const char* newline = static_cast<const char*>(memchr(text + begin, '\n', size - begin));
        size_t end = newline ? size_t(newline - text) : size;
        size_t line = begin, at = begin;
        // Moved on before the line is parsed, because the continues below would otherwise repeat
        // the same line forever. A last line without a newline ends at size, and this then ends
        // the loop.
        begin = end + 1;
        // Counted from 1, so that 0 in boundon can mean not bound yet.
        number++;
        // extra needs room for one character only, since it matters just whether a fourth word
        // exists.
        char first[16], action[32], key[32], extra[2];
        if (!nextword(text, end, &at, first, sizeof first) || strcmp(first, "bind") != 0)
            continue;
        const char* problem = nullptr;
        // The checks below run in order, so boundon is indexed only after actionofname has
        // accepted the action. For an action bound twice, the first line wins.
        int a = -1, input = INPUT_NONE;
        if (!nextword(text, end, &at, action, sizeof action) || !nextword(text, end, &at, key, sizeof key) ||
            nextword(text, end, &at, extra, sizeof extra))
            problem = "write bind ACTION KEY";
        else if ((a = actionofname(action)) < 0)
            problem = "no such action";
        else if ((input = inputofname(key)) == INPUT_NONE)
            problem = "no such key";
        else if (boundon[a])
            problem = "the action is bound on an earlier line";
        if (!problem) {
            bindaction(a, input);
            boundon[a] = number;
            continue;
        }
        ignored++;
        // Leaves the carriage return of a CRLF line out of the message. Parsing needs no such
        // step, as isspace counts it as white space.
        size_t shown = end > line && text[end - 1] == '\r' ? end - 1 - line : end - line;
        if (report)
            fprintf(report, "%s line %d: %.*s: %s; ignored\n", path, number, int(shown < 80 ? shown : 80),
                    text + line, problem);
    }
    return ignored;
}
