/*
 * Turns the config file's port text into a checked number; a bad value keeps GAME_PORT, and its
 * text is handed back with the setting.
 */
#include "net/gameport.h"

#include "platform/config.h"

#include <cstdio>

int parsegameport(const char* text, uint16_t* port)
{
    long value = 0;
    const char* p = text;
    for (; *p >= '0' && *p <= '9'; p++) {
        value = value * 10 + (*p - '0');
        // Stopping at the first value past the limit keeps a long run of digits from overflowing
        // value.
        if (value > 65535)
            return 0;
    }
    if (p == text || *p || value < 1)
        return 0;
    *port = uint16_t(value);
    return 1;
}

GamePortSetting readgameportfrom(const char* path)
{
    GamePortSetting setting{GAME_PORT, 0, ""};
    char value[sizeof setting.value];
    if (readconfigvaluefrom(path, GAME_PORT_KEY, value, sizeof value) && !parsegameport(value, &setting.port)) {
        setting.invalid = 1;
        snprintf(setting.value, sizeof setting.value, "%s", value);
    }
    return setting;
}

GamePortSetting readgameport()
{
    return readgameportfrom("config.ini");
}
