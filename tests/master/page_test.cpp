// The master's web page in Debian's Chromium, driven by playwright-core:
// servers that advertise appear with their names and counts, the rows sort,
// and a server that quits leaves the page, all without a reload.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "advertiser.h"
#include "testclient.h"

namespace {

// The full path of a program on PATH, or "".
std::string onpath(const std::string& program)
{
    const char* path = getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return "";
}

// watchpage.cjs as a child: commands to its input, its JSON lines read back.
struct PageWatch {
    pid_t pid = -1;
    int input = -1, output = -1;
    std::string pending;
    nlohmann::json last;

    int start(const std::string& node, const std::string& chromium, const std::string& url)
    {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            return 0;
        fflush(nullptr);
        pid = fork();
        if (pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            setenv("PLAYWRIGHT_CORE", NPM_PREFIX "/node_modules/playwright-core", 1);
            setenv("CHROMIUM", chromium.c_str(), 1);
            execl(node.c_str(), "node", PROJECT_ROOT "/tests/master/browser/watchpage.cjs", url.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        input = in[1];
        output = out[0];
        return 1;
    }

    // Reads lines until one satisfies holds (1) or ms pass (0).
    int waitfor(const std::function<bool(const nlohmann::json&)>& holds, int ms)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            size_t newline;
            while ((newline = pending.find('\n')) != std::string::npos) {
                last = nlohmann::json::parse(pending.substr(0, newline), nullptr, false);
                pending.erase(0, newline + 1);
                if (!last.is_discarded() && holds(last))
                    return 1;
            }
            int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
            pollfd p{output, POLLIN, 0};
            if (left <= 0 || poll(&p, 1, left) <= 0)
                return 0;
            char chunk[4096];
            ssize_t n = read(output, chunk, sizeof chunk);
            if (n <= 0)
                return 0;
            pending.append(chunk, size_t(n));
        }
    }

    void command(const std::string& line)
    {
        std::string text = line + "\n";
        EXPECT_EQ(write(input, text.data(), text.size()), ssize_t(text.size()));
    }

    ~PageWatch()
    {
        if (input >= 0)
            close(input);
        if (pid > 0) {
            // End of input closes the browser; a stuck one is ended.
            for (int i = 0; i < 100 && waitpid(pid, nullptr, WNOHANG) == 0; i++)
                usleep(50000);
            if (waitpid(pid, nullptr, WNOHANG) == 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
        if (output >= 0)
            close(output);
    }
};

// The page's rows as name and players/limit.
std::vector<std::pair<std::string, std::string>> shown(const nlohmann::json& state)
{
    std::vector<std::pair<std::string, std::string>> rows;
    for (const nlohmann::json& row : state["rows"])
        rows.emplace_back(row[0].get<std::string>(), row[1].get<std::string>());
    return rows;
}

using Rows = std::vector<std::pair<std::string, std::string>>;

TEST(MasterPage, ServersAppearSortAndLeaveInChromium)
{
    std::string node = onpath("node"), chromium = getenv("CHROMIUM") ? getenv("CHROMIUM") : onpath("chromium");
    if (node.empty() || chromium.empty())
        GTEST_SKIP() << "the browser test needs node and chromium on PATH (Debian packages nodejs, chromium)";
    if (system("'" PROJECT_ROOT "/scripts/install-playwright.sh' '" NPM_PREFIX "'") != 0)
        GTEST_SKIP() << "the browser test needs playwright-core, which npm could not install into " NPM_PREFIX;

    MasterProcess master;
    ASSERT_TRUE(masterstart(master));
    std::vector<std::unique_ptr<Advertiser>> servers;
    ASSERT_TRUE(advertiseall(servers, master, {{"Bravo", 8}, {"Alpha", 12}, {"Charlie", 16}}));
    PageWatch page;
    ASSERT_TRUE(page.start(node, chromium, "http://127.0.0.1:" + std::to_string(master.http) + "/"));

    // A player on Charlie: the most players come first.
    TestClient player;
    testgameport = servers[2]->process.port;
    ASSERT_TRUE(clientconnect(player, releaseof("test client"), "127.0.0.2"));
    // Its link is kept alive on a thread of its own from here on.
    ClientPump pump({&player});
    auto rowsare = [](const Rows& want) { return [want](const nlohmann::json& state) { return shown(state) == want; }; };
    // The page redraws every two seconds and the count travels on the
    // server's update interval: waits are generous. Once its game port has
    // answered, each server shows its spectators and places and the command
    // that watches it.
    EXPECT_TRUE(page.waitfor(
        [](const nlohmann::json& state) {
            Rows rows = shown(state);
            return rows.size() == 3 && rows[0] == Rows::value_type{"Charlie", "1/16"} && state["total"] == 1 &&
                   state["rows"][0].size() == 6;
        },
        30000))
        << page.last.dump();
    ASSERT_EQ(page.last["rows"].size(), 3u);
    EXPECT_EQ(page.last["rows"][0][3], "brickfray 127.0.0.1:" + std::to_string(servers[2]->process.port));
    EXPECT_EQ(page.last["rows"][0][4], "0/8");
    EXPECT_EQ(page.last["rows"][0][5],
              "brickfray --spectate 127.0.0.1:" + std::to_string(servers[2]->process.port));

    page.command("click sort-name");
    EXPECT_TRUE(page.waitfor(rowsare({{"Alpha", "0/12"}, {"Bravo", "0/8"}, {"Charlie", "1/16"}}), 10000))
        << page.last.dump();
    page.command("click sort-name");
    EXPECT_TRUE(page.waitfor(rowsare({{"Charlie", "1/16"}, {"Bravo", "0/8"}, {"Alpha", "0/12"}}), 10000))
        << page.last.dump();

    serverinput(servers[1]->process, "quit\n");
    EXPECT_TRUE(page.waitfor(rowsare({{"Charlie", "1/16"}, {"Bravo", "0/8"}}), 20000)) << page.last.dump();
}

} // namespace
