// The Debian packages end to end: install.sh builds both from this build,
// installs them into a fresh Debian 12 root (a copy of one made once per
// machine by debootstrap), runs an instance, the master and two bots there
// as the units would, checks the master's list, stops the instance through
// its quit path, upgrades, removes and purges, and runs lintian. This program
// claims its ports, so that it runs beside the other tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/wait.h>

#include "freeport.h"

namespace {

TEST(Packages, InstallRunUpgradeRemoveAndPurgeInADebianRoot)
{
    PortClaim game, masterudp, masterhttp;
    ASSERT_TRUE(claimport(&game) && claimport(&masterudp) && claimport(&masterhttp));
    std::string command = "bash " PROJECT_ROOT "/tests/packages/install.sh " PROJECT_ROOT " " BUILD_ROOT " " +
                          std::to_string(game.port) + " " + std::to_string(masterudp.port) + " " +
                          std::to_string(masterhttp.port) + " 2>&1";
    FILE* out = popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string last;
    char line[1024];
    while (fgets(line, sizeof line, out)) {
        fputs(line, stdout);
        fflush(stdout);
        if (strncmp(line, "FAILED: ", 8) == 0 || strncmp(line, "SKIPPED: ", 9) == 0)
            last = line;
    }
    int status = pclose(out);
    releaseport(&game);
    releaseport(&masterudp);
    releaseport(&masterhttp);
    ASSERT_TRUE(WIFEXITED(status)) << "install.sh ended by a signal";
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << last;
    EXPECT_EQ(WEXITSTATUS(status), 0) << last;
}

} // namespace
