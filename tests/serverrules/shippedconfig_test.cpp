// The shipped config.ini, which the build copies into the game folder and
// the server package into each instance, names the server's settings an
// operator is likely to change, at the values the server takes without them.
#include <gtest/gtest.h>

#include <string>

#include "platform/config.h"
#include "server/demorecord.h"
#include "server/spectators.h"

TEST(ShippedConfig, NamesTheRecordingAndSpectatorSettingsAtTheServersDefaults)
{
    const struct {
        const char* key;
        std::string value;
    } cases[] = {
        {"caplimit", "3"},
        {"demos", "1"},
        {"demokeep", std::to_string(DEMO_KEEP_DEFAULT)},
        {"spectators", std::to_string(SPECTATORS_DEFAULT)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        char value[64] = "";
        EXPECT_EQ(readconfigvaluefrom(SHIPPED_CONFIG, c.key, value, sizeof value), 1);
        EXPECT_EQ(value, c.value);
    }
}
