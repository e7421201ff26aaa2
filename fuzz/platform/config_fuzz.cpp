// Fuzz entry point for config.ini: the input is the file. Each lookup
// answers 0 or 1; a found value is one word of at most 63 characters, cut to
// the caller's buffer and terminated; the port setting is always a usable port.
// The options screen's rewrite of the file holds every entry's line, and a
// second rewrite with the same entries changes nothing.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "net/gameport.h"
#include "platform/config.h"
#include "platform/configwrite.h"

namespace {

void lookup(const char* path, const char* key, int size)
{
    char value[64];
    memset(value, 0x5A, sizeof value);
    int found = readconfigvaluefrom(path, key, value, size);
    if (found != 0 && found != 1)
        abort();
    if (!found)
        return;
    size_t n = strnlen(value, size_t(size));
    if (n >= size_t(size) || (size > 1 && n == 0))
        abort();
    for (size_t i = 0; i < n; i++)
        if (isspace((unsigned char)value[i]))
            abort();
    for (int i = size; i < int(sizeof value); i++)
        if (value[i] != 0x5A)
            abort(); // nothing written past the buffer given
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    configreportto(nullptr); // a refused long value is reported; the reports are not what is tested
    static int fd = memfd_create("config.ini", 0);
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size))
        abort();
    char path[64];
    snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    for (const char* key : {"caplimit", "port", "master", "xres", "name", ""})
        for (int room : {64, 8, 1})
            lookup(path, key, room);
    // The first word of the input as a key, too.
    char key[16];
    size_t n = 0, i = 0;
    while (i < size && isspace(data[i]))
        i++;
    while (i < size && n < sizeof key - 1 && data[i] && !isspace(data[i]))
        key[n++] = char(data[i++]);
    key[n] = 0;
    lookup(path, key, 64);
    GamePortSetting port = readgameportfrom(path);
    if (port.port == 0 || (port.invalid && port.port != GAME_PORT))
        abort();

    const ConfigEntry entries[] = {{"vol", "7"}, {"bind forward", "UP"}, {"xres", "0"}};
    std::string once = configwithentries(std::string(reinterpret_cast<const char*>(data), size), entries, 3);
    if (configwithentries(once, entries, 3) != once)
        abort();
    for (const ConfigEntry& e : entries)
        if (once.find(std::string(e.name) + " " + e.value + "\n") == std::string::npos &&
            once.find(std::string(e.name) + " " + e.value + "\r\n") == std::string::npos)
            abort();
    return 0;
}
