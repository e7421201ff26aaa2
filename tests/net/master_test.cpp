// The advertisement's messages and the game server's side of the master link,
// against a master host in the same process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "loopback.h"
#include "net/master.h"
#include <enet/enet.h>

namespace {

// Copies by range, so NUL bytes inside the string are kept.
std::vector<uint8_t> bytesof(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

TEST(Master, InfoIsTheLimitTheNameItsNulAndThePort)
{
    uint8_t bytes[MASTER_INFO_MAX_BYTES];
    MasterInfo info{12, 40001, "Brickfry"};
    // One byte of limit, eight of name, the NUL and two of port make 12.
    ASSERT_EQ(encodemasterinfo(info, bytes), 12u);
    // The port goes low byte first: 40001 is 0x9C41, sent as 41 9C. The literal is split after
    // \x0C because the B of the name would otherwise be read as another hex digit.
    EXPECT_EQ(0, memcmp(bytes, "\x0C" "Brickfry\0\x41\x9c", 12));
    MasterInfo longer{32, 1, ""};
    // The empty initializer has zeroed the rest of the name, so the characters filled in here are
    // still followed by a NUL.
    memset(longer.name, 'a', SERVER_NAME_MAX_CHARS);
    // The longest form is 1 + 31 + 1 + 2 = 35 bytes.
    EXPECT_EQ(encodemasterinfo(longer, bytes), MASTER_INFO_MAX_BYTES);
    MasterInfo back{};
    ASSERT_TRUE(decodemasterinfo(bytes, MASTER_INFO_MAX_BYTES, &back));
    EXPECT_EQ(std::string(back.name), std::string(SERVER_NAME_MAX_CHARS, 'a'));
    EXPECT_EQ(back.port, 1);
}

TEST(Master, InfoOfBothFormsIsReadAndEverythingElseRefused)
{
    struct Case {
        const char* what;
        std::string bytes;
        int ok;
        int maxplayers;
        uint16_t port;
        const char* name;
    };
    // Must outlive the table, since one row keeps a pointer to its characters. Rows that contain a
    // NUL give their length explicitly, because a plain literal would end at the first one.
    const std::string name31(SERVER_NAME_MAX_CHARS, 'x');
    const Case cases[] = {
        {"the first form means the game port", std::string("\x0C" "Brick Fray 2\0", 14), 1, 12, GAME_PORT, "Brick Fray 2"},
        {"with the port", std::string("\x10" "A\0\x39\x30", 5), 1, 16, 12345, "A"},
        {"an empty name", std::string("\x01\0", 2), 1, 1, GAME_PORT, ""},
        {"31 characters", "\x20" + name31 + std::string("\0", 1), 1, 32, GAME_PORT, name31.c_str()},
        {"32 characters", "\x20" + name31 + "x" + std::string("\0", 1), 0},
        {"no NUL", "\x05" "abc", 0},
        {"only the limit", "\x05", 0},
        {"nothing", "", 0},
        {"limit 0", std::string("\x00" "a\0", 3), 0},
        {"limit 33", std::string("\x21" "a\0", 3), 0},
        {"a tab", std::string("\x05" "Tab\tX\0", 7), 0},
        {"a dot", std::string("\x05" "a.b\0", 5), 0},
        {"a high byte", std::string("\x05" "caf\xe9\0", 6), 0},
        {"port 0", std::string("\x05" "a\0\0\0", 5), 0},
        {"one byte after the NUL", std::string("\x05" "a\0\x01", 4), 0},
        {"three bytes after the NUL", std::string("\x05" "a\0\x01\x02\x03", 6), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> packet = bytesof(c.bytes);
        MasterInfo info{};
        // Compared with exactly 1 or 0, so the decoder may not answer with some other nonzero
        // value.
        ASSERT_EQ(decodemasterinfo(packet.data(), packet.size(), &info), c.ok);
        if (c.ok) {
            EXPECT_EQ(info.maxplayers, c.maxplayers);
            EXPECT_EQ(info.port, c.port);
            EXPECT_STREQ(info.name, c.name);
        }
    }
    int players = -1;
    const uint8_t count[] = {7, 7};
    // A count is exactly one byte and at most the limit passed in: 7 is accepted with a limit of 7
    // and refused with 6, and lengths 0 and 2 are refused whatever the value.
    EXPECT_TRUE(decodemastercount(count, 1, 7, &players));
    EXPECT_EQ(players, 7);
    EXPECT_FALSE(decodemastercount(count, 1, 6, &players));
    EXPECT_FALSE(decodemastercount(count, 2, 32, &players));
    EXPECT_FALSE(decodemastercount(count, 0, 32, &players));
}

TEST(Master, HostNameComesFromTheSettingOrTheDefault)
{
    char cwd[4096], dir[] = "/tmp/mastercfgXXXXXX";
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    ASSERT_TRUE(mkdtemp(dir));
    // config.ini is looked up in the current directory, so the test moves to an empty one. The
    // first lookup finds no file there and gives the default host.
    ASSERT_EQ(chdir(dir), 0);
    char name[64];
    masterhostname(name, sizeof name);
    EXPECT_STREQ(name, MASTER_DEFAULT_HOST);
    FILE* f = fopen("config.ini", "w");
    // The setting stands on the second line, so the reader has to get past another key to find it.
    fputs("caplimit 10\nmaster 10.1.2.3\n", f);
    fclose(f);
    masterhostname(name, sizeof name);
    EXPECT_STREQ(name, "10.1.2.3");
    unlink("config.ini");
    // The working directory belongs to the whole process; without going back, later tests would
    // run in a directory that is removed next.
    ASSERT_EQ(chdir(cwd), 0);
    rmdir(dir);

    EXPECT_EQ(masterresolve("127.0.0.1"), loopbackaddress());
    EXPECT_EQ(masterresolve("localhost"), loopbackaddress());
    // 0 is the answer for a name that gives no address.
    EXPECT_EQ(masterresolve(""), 0u);
}

// The messages a master host receives, pumped along with the link.
struct MasterSide {
    NetHost host{};
    std::vector<std::vector<uint8_t>> received;
    int disconnects = 0;

    // want counts all messages since the start, not those of this call: after one message, a call
    // with 2 waits for one more. With want 0 it waits for a disconnect instead. Running out of
    // time is not reported, so callers check received themselves.
    void pump(NetHost* link, int ms, size_t want)
    {
        pumppair(
            &host, link,
            [this](NetHost* from, ENetEvent& e) {
                // Only the master host's own events are recorded; those of the link's side are
                // passed over.
                if (from != &host)
                    return;
                if (e.type == ENET_EVENT_TYPE_RECEIVE) {
                    received.emplace_back(e.packet->data, e.packet->data + e.packet->dataLength);
                    enet_packet_destroy(e.packet);
                }
                disconnects += e.type == ENET_EVENT_TYPE_DISCONNECT;
            },
            [&] { return received.size() >= want && (want || disconnects); }, ms);
    }
};

TEST(Master, TheLinkCarriesTheInfoAndCoalescedCounts)
{
    MasterSide master;
    makeserverhost(&master.host, 4);
    NetHost link;
    // masterconnect waits for its connect event: the master host answers the
    // handshake meanwhile on a thread of its own.
    std::atomic<bool> connected{false};
    std::thread answer([&] {
        ENetEvent e;
        while (!connected)
            enet_host_service(master.host.host, &e, 1);
    });
    int made = masterconnect(&link, "127.0.0.1", nethostport(&master.host));
    // Set whatever masterconnect answered, and before the assertion below: the thread ends only on
    // this flag, and leaving the test with an unjoined thread would terminate the program. The
    // join also matters for the pumping that follows, since an ENet host must not be serviced from
    // two threads at once.
    connected = true;
    answer.join();
    ASSERT_EQ(made, 0);
    ASSERT_EQ(mastersendinfo(&link, 12, "Brickfry", 40001), 0);
    master.pump(&link, 3000, 1);
    ASSERT_EQ(master.received.size(), 1u);
    EXPECT_EQ(master.received[0], bytesof(std::string("\x0C" "Brickfry\0\x41\x9c", 12)));

    int playercount = 0, pending = 0;
    // Zero lies before every time used here, so the first change does not have to wait.
    int64_t nextupdate = 0;
    // A first join goes out in the same tick; two more before the datagram is
    // built are in it already, because the packet reads the live count.
    playercount = 1, pending = 1;
    EXPECT_EQ(mastercount(&link, &playercount, &pending, &nextupdate, 1000), 1);
    // The next update is set ten seconds after the one at 1000.
    EXPECT_EQ(nextupdate, 1010);
    EXPECT_EQ(pending, 0);
    playercount = 3;
    master.pump(&link, 3000, 2);
    // Changes within ten seconds of that update wait until the ten seconds
    // have passed and then leave together.
    playercount = 4, pending = 1;
    EXPECT_EQ(mastercount(&link, &playercount, &pending, &nextupdate, 1001), 0);
    // Flushing must not let the held count of 4 out. The master ends up with three messages, the
    // last one 5, which shows that 4 never travelled.
    netflush(&link);
    playercount = 5;
    // At exactly 1010 the count is still held and stays pending; the time has to be past
    // nextupdate, so 1011 is the first second that sends.
    EXPECT_EQ(mastercount(&link, &playercount, &pending, &nextupdate, 1010), 0);
    EXPECT_EQ(pending, 1);
    EXPECT_EQ(mastercount(&link, &playercount, &pending, &nextupdate, 1011), 1);
    master.pump(&link, 3000, 3);
    ASSERT_EQ(master.received.size(), 3u);
    EXPECT_EQ(master.received[1], std::vector<uint8_t>{3});
    EXPECT_EQ(master.received[2], std::vector<uint8_t>{5});
    EXPECT_EQ(masterservice(&link), 0);

    nethostdestroy(&link);
    nethostdestroy(&master.host);

    // Without a master link nothing is sent.
    NetHost none{};
    pending = 1;
    // A change is pending and its time has long passed, so the absent link alone is the reason for
    // the 0.
    EXPECT_EQ(mastercount(&none, &playercount, &pending, &nextupdate, 5000), 0);
}

TEST(Master, ADroppedLinkIsReportedOnceAndCountsStop)
{
    NetHost master, link;
    makeserverhost(&master, 1);
    ENetPeer* server;
    ASSERT_TRUE(connectpair(&master, &link, MASTER_CONNECT_DATA, &server));
    // This only queues the disconnect; it travels while the master host is serviced in the loop
    // below.
    enet_peer_disconnect(server, 0);
    int reports = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // masterservice clears link.peer when it sees the disconnect, which ends the loop. The
    // deadline keeps a lost disconnect from hanging the test.
    while (link.peer && std::chrono::steady_clock::now() < end) {
        ENetEvent e;
        while (enet_host_service(master.host, &e, 0) > 0) {
        }
        // Summed over all passes, so a second report of the same drop would show as 2.
        reports += masterservice(&link);
        usleep(1000);
    }
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(link.peer, nullptr);
    EXPECT_EQ(masterservice(&link), 0);
    int playercount = 2, pending = 1;
    int64_t nextupdate = 0;
    // The change is pending and due, but with the peer gone nothing is sent.
    EXPECT_EQ(mastercount(&link, &playercount, &pending, &nextupdate, 100), 0);
    nethostdestroy(&link);
    nethostdestroy(&master);
}

} // namespace
