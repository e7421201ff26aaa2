// The game port setting: which config.ini values name a port.
#include "net/gameport.h"

#include <cstdio>
#include <string>
#include <unistd.h>
#include <gtest/gtest.h>

namespace {

// Feeds config text to the port reader through a real temporary file, which settingof creates,
// fills and deletes again around one call of readgameportfrom. The tests then check the port, the
// invalid flag and the rejected text.
GamePortSetting settingof(const std::string& config)
{
    char path[] = "/tmp/brickfray-config-XXXXXX";
    int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, config.data(), config.size()), ssize_t(config.size()));
    close(fd);
    GamePortSetting setting = readgameportfrom(path);
    unlink(path);
    return setting;
}

} // namespace

TEST(GamePort, ConfigValues)
{
    // The first port line with a value decides, and the key is case-sensitive. A bad value sets
    // invalid and leaves the default 32887. 4294967297 is 2^32 + 1, which would pass as port 1 if
    // it wrapped in 32 bits.
    const struct {
        const char* config;
        unsigned port;
        int invalid;
    } cases[] = {
        {"", 32887, 0},
        {"caplimit 3\n", 32887, 0},
        {"port 27960\n", 27960, 0},
        {"port 1\n", 1, 0},
        {"port 65535\n", 65535, 0},
        {"caplimit 2\nport 40000 extra words\nport 40001\n", 40000, 0},
        {"port\nport 40002\n", 40002, 0},
        {"Port 40003\n", 32887, 0},
        {"port 0\n", 32887, 1},
        {"port 65536\n", 32887, 1},
        {"port 4294967297\n", 32887, 1},
        {"port -1\n", 32887, 1},
        {"port +80\n", 32887, 1},
        {"port 80x\n", 32887, 1},
        {"port 0x50\n", 32887, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config);
        GamePortSetting s = settingof(c.config);
        EXPECT_EQ(s.port, c.port);
        EXPECT_EQ(s.invalid, c.invalid);
    }
    EXPECT_STREQ(settingof("port 12ab\n").value, "12ab");
}

TEST(GamePort, MissingFileGivesTheDefault)
{
    GamePortSetting s = readgameportfrom("/nonexistent/config.ini");
    EXPECT_EQ(s.port, GAME_PORT);
    EXPECT_EQ(s.invalid, 0);
}
