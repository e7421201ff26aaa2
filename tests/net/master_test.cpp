// The master advertisement against the real stand-in program, run as a child
// process whose printed lines the tests read.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "loopback.h"
#include "net/master.h"
#include <enet/enet.h>

namespace {

// Owns one child process and the read end of a pipe that carries its standard output. If starting
// it fails at any step, port stays 0, which is why the tests check port before they connect.
class MasterStub {
public:
    MasterStub()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        // Empties the stdio buffers first, so the child does not inherit a copy of unwritten test
        // output.
        fflush(nullptr);
        pid = fork();
        if (pid == 0) {
            // Standard output of the child becomes the pipe, and execl keeps that descriptor, so
            // whatever the program prints can be read through fd.
            dup2(fds[1], 1);
            close(fds[0]);
            execl(MASTERSTUB_PATH, "masterstub", "0", static_cast<char*>(nullptr));
            // Reached only when execl fails. The child's end of the pipe then closes, waitfor gets
            // end of file instead of a line, and port stays 0.
            _exit(127);
        }
        // While the parent held its own write end, read would never report end of file after the
        // child has gone.
        close(fds[1]);
        fd = fds[0];
        // The number is read from a fixed offset, so the line has to begin with this text,
        // although waitfor would match it anywhere in a line.
        std::string first = waitfor("listening on port ");
        if (!first.empty())
            port = uint16_t(atoi(first.c_str() + strlen("listening on port ")));
    }
    ~MasterStub()
    {
        if (pid > 0) {
            // The signal ends the child and waitpid then collects it, so no running or zombie
            // process outlives the test.
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (fd >= 0)
            close(fd);
    }

    // The first line containing text, read within 3 s; every line read on the
    // way is kept in lines. Empty on time-out.
    std::string waitfor(const std::string& text)
    {
        // One deadline covers the whole call; lines that arrive without matching do not extend it.
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        for (;;) {
            size_t newline;
            // Lines already buffered are searched before the pipe is polled. Whatever follows the
            // matching line stays in pending for the next call, so successive calls must ask for
            // lines in the order they are printed.
            while ((newline = pending.find('\n')) != std::string::npos) {
                std::string line = pending.substr(0, newline);
                pending.erase(0, newline + 1);
                lines.push_back(line);
                if (line.find(text) != std::string::npos)
                    return line;
            }
            int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
            pollfd p{fd, POLLIN, 0};
            if (left <= 0 || poll(&p, 1, left) <= 0)
                return "";
            char chunk[512];
            ssize_t n = read(fd, chunk, sizeof chunk);
            // Zero means the child has closed its output, so no further line can come and waiting
            // longer is pointless.
            if (n <= 0)
                return "";
            pending.append(chunk, size_t(n));
        }
    }

    // Searches only what waitfor has already taken in and reads nothing itself. To show that a
    // line was not printed, first wait for a later line.
    bool saw(const std::string& text) const
    {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    pid_t pid = -1;
    int fd = -1;
    uint16_t port = 0;
    std::vector<std::string> lines;

private:
    // Bytes after the last newline seen; a line split over two reads is put together here.
    std::string pending;
};

TEST(Master, InfoIsTheLimitTheNameAndItsNul)
{
    uint8_t bytes[MASTER_INFO_MAX_BYTES];
    // One byte for the limit, eight letters and the NUL make 10. The expected literal is split
    // after \x0C because the B of the name would otherwise be read as another hex digit.
    ASSERT_EQ(encodemasterinfo(12, "Brickfry", bytes), 10u);
    EXPECT_EQ(0, memcmp(bytes, "\x0C" "Brickfry\0", 10));
    std::string longname(40, 'a');
    // A name of 40 letters is cut to the maximum; the 2 stands for the limit byte and the NUL.
    EXPECT_EQ(encodemasterinfo(32, longname.c_str(), bytes), size_t(2 + SERVER_NAME_MAX_CHARS));
    int maxplayers;
    char name[SERVER_NAME_MAX_CHARS + 1];
    // Tries every shortened length from 0 to 9 bytes. The copy has exactly that size, so the
    // decoder cannot find the missing rest behind it.
    for (size_t cut = 0; cut < 10; cut++) {
        encodemasterinfo(12, "Brickfry", bytes);
        std::vector<uint8_t> packet(bytes, bytes + cut);
        EXPECT_FALSE(decodemasterinfo(packet.data(), packet.size(), &maxplayers, name)) << cut;
    }
}

TEST(Master, HostNameComesFromTheSettingOrTheDefault)
{
    char cwd[4096], dir[] = "/tmp/mastercfgXXXXXX";
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    ASSERT_TRUE(mkdtemp(dir));
    // The setting is read from config.ini in the current folder, so the test moves to an empty
    // one. The old folder must be restored before rmdir, as later tests share the process.
    ASSERT_EQ(chdir(dir), 0);
    char name[64];
    masterhostname(name, sizeof name);
    EXPECT_STREQ(name, MASTER_DEFAULT_HOST);
    FILE* f = fopen("config.ini", "w");
    // The master line comes second, so the lookup has to pass over an unrelated setting.
    fputs("caplimit 10\nmaster 10.1.2.3\n", f);
    fclose(f);
    masterhostname(name, sizeof name);
    EXPECT_STREQ(name, "10.1.2.3");
    unlink("config.ini");
    ASSERT_EQ(chdir(cwd), 0);
    rmdir(dir);

    EXPECT_EQ(masterresolve("127.0.0.1"), loopbackaddress());
    EXPECT_EQ(masterresolve("localhost"), loopbackaddress());
    EXPECT_EQ(masterresolve(""), 0u);
}

TEST(Master, StandInSeesTheInfoAndCoalescedCounts)
{
    MasterStub stub;
    ASSERT_NE(stub.port, 0);
    NetHost link;
    ASSERT_EQ(masterconnect(&link, "127.0.0.1", stub.port), 0);
    ASSERT_EQ(mastersendinfo(&link, 12, "Brickfry"), 0);
    netflush(&link);
    EXPECT_NE(stub.waitfor("\"Brickfry\" 0/12 (info of 10 bytes)"), "");

    int playercount = 0, pending = 0;
    int64_t nextupdate = 0;
    // A first join goes out in the same tick; two more before the datagram is
    // built are in it already, because the packet reads the live count.
    playercount = 1, pending = 1;
    // The update at 1000 puts the next time at 1010 and clears pending. The packet is queued but
    // not yet sent, so the change to 3 below still gets into it.
    EXPECT_EQ(mastercount(&link, &playercount, &pending, &nextupdate, 1000), 1);
    EXPECT_EQ(nextupdate, 1010);
    EXPECT_EQ(pending, 0);
    playercount = 3;
    netflush(&link);
    EXPECT_NE(stub.waitfor("\"Brickfry\" 3/12"), "");
    EXPECT_FALSE(stub.saw("1/12"));
    // Changes within ten seconds of that update wait until the ten seconds
    // have passed and then leave together.
    playercount = 4, pending = 1;
    EXPECT_EQ(mastercount(&link, &playercount, &pending, &nextupdate, 1001), 0);
    netflush(&link);
    playercount = 5;
    // The comparison is strict: at 1010 nothing is sent and pending stays 1, and only 1011 lets
    // the update out. By then the count is 5, so 4 is never reported.
    EXPECT_EQ(mastercount(&link, &playercount, &pending, &nextupdate, 1010), 0);
    EXPECT_EQ(pending, 1);
    EXPECT_EQ(mastercount(&link, &playercount, &pending, &nextupdate, 1011), 1);
    netflush(&link);
    EXPECT_NE(stub.waitfor("\"Brickfry\" 5/12"), "");
    EXPECT_FALSE(stub.saw("4/12"));
    EXPECT_EQ(masterservice(&link), 0);

    masterdisconnect(&link);
    EXPECT_NE(stub.waitfor("\"Brickfry\" 5/12 gone"), "");
    nethostdestroy(&link);

    // Without a master link nothing is sent.
    NetHost none{};
    pending = 1;
    EXPECT_EQ(mastercount(&none, &playercount, &pending, &nextupdate, 5000), 0);
}

// A raw link to the stand-in with any connect data.
bool connectraw(NetHost* link, uint16_t port, uint32_t data)
{
    if (nethostcreate(link, nullptr, 1) != 0)
        return false;
    ENetAddress a{loopbackaddress(), port};
    link->peer = enet_host_connect(link->host, &a, 1, data);
    ENetEvent e;
    bool up = enet_host_service(link->host, &e, NET_WAIT_MS) > 0 && e.type == ENET_EVENT_TYPE_CONNECT;
    // The acknowledgement completes the connection on the other side.
    netflush(link);
    return up;
}

TEST(Master, StandInTrustsNothingItReceives)
{
    MasterStub stub;
    ASSERT_NE(stub.port, 0);
    NetHost wrong, server;
    ASSERT_TRUE(connectraw(&wrong, stub.port, 17));
    EXPECT_NE(stub.waitfor("refused: connect data 17"), "");
    ASSERT_TRUE(connectraw(&server, stub.port, MASTER_CONNECT_DATA));
    sendreliable(server.peer, "\x05" "abc", 4); // no NUL
    netflush(&server);
    EXPECT_NE(stub.waitfor("ignored: server info of 4 bytes"), "");
    // Seven bytes: the limit 5, five characters and the NUL. The tab comes back as a question mark
    // in the printed name.
    sendreliable(server.peer, "\x05" "Tab\tX", 7);
    // A count message is a single byte, so this one is ignored and the one-byte message further
    // down sets the count to 2. Reliable packets arrive in order, which fixes the order of the
    // waits below.
    sendreliable(server.peer, "\x02\x02", 2);
    EXPECT_EQ(sendreliable(server.peer, "", 0), -1);
    sendreliable(server.peer, "\x02", 1);
    netflush(&server);
    EXPECT_NE(stub.waitfor("\"Tab?X\" 0/5"), "");
    EXPECT_NE(stub.waitfor("ignored: count message of 2 bytes"), "");
    EXPECT_NE(stub.waitfor("\"Tab?X\" 2/5"), "");
    nethostdestroy(&wrong);
    nethostdestroy(&server);
}

} // namespace

namespace {

TEST(Master, ADroppedLinkIsReportedOnceAndCountsStop)
{
    NetHost master, link;
    makeserverhost(&master, 1);
    ENetPeer* server;
    // The master is played by a plain game host in this process, so the test can drop the link
    // from that side at a chosen moment.
    ASSERT_TRUE(connectpair(&master, &link, MASTER_CONNECT_DATA, &server));
    enet_peer_disconnect(server, 0);
    int reports = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (link.peer && std::chrono::steady_clock::now() < end) {
        ENetEvent e;
        // Servicing the master's host is what sends the disconnect; its own events are of no
        // interest here.
        while (enet_host_service(master.host, &e, 0) > 0) {
        }
        // The call that notices the drop answers 1 and clears link.peer, which ends the loop.
        // Adding up the answers would show a second report.
        reports += masterservice(&link);
        usleep(1000);
    }
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(link.peer, nullptr);
    EXPECT_EQ(masterservice(&link), 0);
    int playercount = 2, pending = 1;
    int64_t nextupdate = 0;
    // With pending set and 100 well past nextupdate an update would be due; only the lost peer
    // holds it back.
    EXPECT_EQ(mastercount(&link, &playercount, &pending, &nextupdate, 100), 0);
    nethostdestroy(&link);
    nethostdestroy(&master);
}

} // namespace
