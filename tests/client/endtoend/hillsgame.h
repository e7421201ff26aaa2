#pragma once
// A test's game: a folder with its config.ini, the server on the hills map
// and an X screen of its own; the test starts the client. endgame is the end
// of every such game, also of those set up otherwise.
#include <gtest/gtest.h>

#include <string>

#include "harness.h"
#include "mapfixture.h"

// The end of a test's game: the client ended, the server checked for claims
// it refused and ended, the X screen closed and the folder removed.
inline void endgame(ClientProcess& game, ServerProcess& server, XDisplay& display, const std::string& dir)
{
    serverkill(game);
    if (server.pid > 0) {
        EXPECT_EQ(refusedclaims(server), "") << server.text;
    }
    serverkill(server);
    stopdisplay(display);
    EXPECT_TRUE(removeserverfolder(dir));
}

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
        endgame(game, server, display, dir);
    }
};
