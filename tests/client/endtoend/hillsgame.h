#pragma once
// A test's game: a folder with its config.ini, the server on the hills map
// and an X screen of its own; the test starts the client.
#include <gtest/gtest.h>

#include <string>

#include "harness.h"
#include "mapfixture.h"

struct HillsGame {
    std::string dir;
    ServerProcess server;
    XDisplay display;
    ClientProcess game;

    // Skips the test when a tool is missing.
    void start(const std::string& config, int width, int height)
    {
        std::string missing;
        if (!endtoendtoolsready(&missing))
            GTEST_SKIP() << "needs " << missing;
        loadheightmap(hillheight);
        dir = makegamefolder(config);
        ASSERT_TRUE(startgameserver(server, dir, "hills")) << server.text;
        ASSERT_TRUE(startdisplay(display, width, height));
    }
    void stop()
    {
        serverkill(game);
        serverkill(server);
        stopdisplay(display);
        EXPECT_TRUE(removeserverfolder(dir));
    }
};
