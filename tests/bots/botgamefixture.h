#pragma once
// A test of the real server with real bots: its game folder, the server and
// the bots, ended and removed after the test; skipped where the end-to-end
// tools are missing.
#include <gtest/gtest.h>

#include <string>

#include "botprocess.h"
#include "harness.h"

class BotGameTest : public ::testing::Test {
protected:
    std::string dir;
    ServerProcess server;
    BotProcess bots;

    void SetUp() override
    {
        std::string missing;
        if (!endtoendtoolsready(&missing))
            GTEST_SKIP() << "needs " << missing;
    }
    void TearDown() override
    {
        serverkill(bots);
        serverkill(server);
        EXPECT_TRUE(removeserverfolder(dir));
    }
};
