// The browser's fetch of the master's list against an HTTP server in the
// test: the list taken, and every way a master can fail it refused with a
// line for the player, never a hang or a crash.
#include <gtest/gtest.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "client/menu/masterfetch.h"
#include "client/menu/masterreply.h"
#include "freeport.h"

namespace {

// Polls until the fetch is no longer running (the fetch's own waits bound it).
int finished(const MasterFetch& fetch)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (masterfetchpoll(&fetch) == FETCH_RUNNING && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return masterfetchpoll(&fetch);
}

struct Master {
    httplib::Server http;
    std::thread thread;
    int port = 0;
    int start()
    {
        port = http.bind_to_any_port("127.0.0.1");
        if (port <= 0)
            return 0;
        // Bound and listening: a connect waits in the backlog until the loop runs.
        thread = std::thread([this] { http.listen_after_bind(); });
        return 1;
    }
    ~Master()
    {
        http.stop();
        if (thread.joinable())
            thread.join();
    }
};

TEST(MasterFetch, TakesTheListAndRefusesFailingMasters)
{
    const std::string list = R"({"servers":[],"players":0})";
    struct Case {
        const char* what;
        std::function<void(httplib::Response&)> reply; // nullptr: /servers.json is not there
        int state;
        std::string found; // the body, or a piece of the problem
    } cases[] = {
        {"the list", [&](httplib::Response& r) { r.set_content(list, "application/json"); }, FETCH_DONE, list},
        {"no such page", nullptr, FETCH_FAILED, "HTTP status 404"},
        {"a server error", [](httplib::Response& r) { r.status = 500; }, FETCH_FAILED, "HTTP status 500"},
        {"a list too large",
         [](httplib::Response& r) { r.set_content(std::string(MASTER_REPLY_MAX_BYTES + 1, ' '), "application/json"); },
         FETCH_FAILED, "too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Master master;
        if (c.reply)
            master.http.Get("/servers.json", [&](const httplib::Request&, httplib::Response& r) { c.reply(r); });
        ASSERT_TRUE(master.start());
        MasterFetch fetch;
        masterfetchstart(&fetch, "127.0.0.1", master.port);
        ASSERT_EQ(finished(fetch), c.state) << fetch.problem;
        if (c.state == FETCH_DONE)
            EXPECT_EQ(fetch.body, c.found);
        else
            EXPECT_NE(std::string(fetch.problem).find(c.found), std::string::npos) << fetch.problem;
        masterfetchstop(&fetch);
    }
}

TEST(MasterFetch, NoMasterIsSaidAndASilentOneCanBeLeft)
{
    PortClaim claim;
    ASSERT_TRUE(claimport(&claim)); // nobody listens there
    MasterFetch fetch;
    masterfetchstart(&fetch, "127.0.0.1", claim.port);
    ASSERT_EQ(finished(fetch), FETCH_FAILED);
    EXPECT_EQ(std::string(fetch.problem),
              "No master server answers at 127.0.0.1:" + std::to_string(claim.port) + " (cannot connect)");
    masterfetchstop(&fetch);
    releaseport(&claim);

    // A master that takes the request and holds it: stopping the fetch shuts
    // its connection and ends it with nothing taken.
    Master master;
    std::atomic<int> asked{0}, released{0};
    master.http.Get("/servers.json", [&](const httplib::Request&, httplib::Response& r) {
        asked = 1;
        while (!released)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        r.set_content("{}", "application/json");
    });
    ASSERT_TRUE(master.start());
    masterfetchstart(&fetch, "127.0.0.1", master.port);
    while (!asked)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    masterfetchstop(&fetch);
    EXPECT_EQ(masterfetchpoll(&fetch), FETCH_IDLE);
    EXPECT_TRUE(fetch.body.empty());
    released = 1;
}

} // namespace
