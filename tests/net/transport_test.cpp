// The release value, the admission test and the transport over real ENet on
// loopback.
#include <gtest/gtest.h>
#include <arpa/inet.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "loopback.h"
#include "net/connection.h"
#include "net/release.h"
#include <enet/enet.h>

namespace {

// Brings the network layer up once before the first test and down after the last, so the tests
// below create hosts without starting it themselves.
class NetEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_EQ(netstartup(), 0); }
    void TearDown() override { netshutdown(); }
};
// The initializer registers the environment before main runs the tests. GoogleTest takes ownership
// of the object, so it must not be deleted here.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new NetEnvironment);

TEST(Release, IsTheCrc32InNetworkByteOrder)
{
    // The check value of the common reflected CRC-32.
    EXPECT_EQ(releasevalue("123456789", 9), htonl(0xCBF43926u));
    // CRC-32 starts from all ones and inverts at the end, so empty input gives 0, which is the
    // same in either byte order.
    EXPECT_EQ(releasevalue("", 0), 0u);
}

TEST(Release, OfAFileChangesWithOneByte)
{
    char path[] = "/tmp/releasetestXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    std::string body(100000, 'x');
    ASSERT_EQ(write(fd, body.data(), body.size()), ssize_t(body.size()));
    uint32_t first = 0, second = 0;
    ASSERT_EQ(releasevalueoffile(path, &first), 0);
    EXPECT_EQ(first, releasevalue(body.data(), body.size()));
    // Overwrites one byte in the middle and leaves the length alone, so only the content can
    // change the value. A CRC-32 detects every change confined to one byte, so the two values
    // cannot agree by chance.
    ASSERT_EQ(pwrite(fd, "y", 1, 50000), 1);
    ASSERT_EQ(releasevalueoffile(path, &second), 0);
    EXPECT_NE(first, second);
    close(fd);
    unlink(path);
    EXPECT_EQ(releasevalueoffile(path, &second), -1);
}

TEST(Admission, RefusesWrongReleaseFullSlotsAndARefusedAddress)
{
    static PlayerState slots[MAX_PLAYERS];
    memset(slots, 0, sizeof slots);
    const uint32_t release = 0xA1B2C3D4;
    EXPECT_EQ(admitslot(release, release, slots, 32, 0), 0);
    // Flipping the lowest bit is enough for a refusal; the release has to match exactly.
    EXPECT_EQ(admitslot(release ^ 1, release, slots, 32, 0), -1);
    EXPECT_EQ(admitslot(release, release, slots, 32, 1), -1);
    slots[0].connected = 1;
    slots[2].connected = 1;
    EXPECT_EQ(admitslot(release, release, slots, 32, 0), 1); // lowest free slot
    // With a limit of 1 only slot 0 is considered, and it is taken; slot 1 is free but lies beyond
    // the limit. A limit of 2 brings it into range, as the next line shows.
    EXPECT_EQ(admitslot(release, release, slots, 1, 0), -1); // ENet let it in, the slot test does not
    EXPECT_EQ(admitslot(release, release, slots, 2, 0), 1);
    EXPECT_EQ(admitslot(release, release, slots, 2, 1), -1);
    for (PlayerState& p : slots)
        p.connected = 1;
    EXPECT_EQ(admitslot(release, release, slots, 32, 0), -1);
}

TEST(Transport, BroadcastReachesEveryConnectedPeerOnly)
{
    NetHost server, a, b;
    makeserverhost(&server, 4);
    ASSERT_TRUE(server.host);
    ENetPeer *pa, *pb;
    ASSERT_TRUE(connectpair(&server, &a, 1, &pa));
    ASSERT_TRUE(connectpair(&server, &b, 1, &pb));
    const uint8_t chat[] = {0x0E, 'h', 'i', 0};
    broadcastreliable(&server, chat, sizeof chat);
    // Goes to the first client alone and is one byte long, so the handler can tell it from the
    // four-byte chat.
    sendunsequenced(pa, "\x00", 1);
    int got[2] = {0, 0}, unsequenced = 0;
    auto onevent = [&](NetHost* h, ENetEvent& e) {
        if (e.type != ENET_EVENT_TYPE_RECEIVE)
            return;
        if (e.packet->dataLength == sizeof chat && memcmp(e.packet->data, chat, sizeof chat) == 0)
            got[h == &a ? 0 : 1]++;
        // The flag on the received packet shows that it really travelled unsequenced.
        if (e.packet->dataLength == 1 && h == &a && (e.packet->flags & ENET_PACKET_FLAG_UNSEQUENCED))
            unsequenced++;
        enet_packet_destroy(e.packet);
    };
    ASSERT_TRUE(pumppair(&server, &a, onevent, [&] { return got[0] == 1 && unsequenced == 1; }, 3000));
    // The second client is first serviced here; what the server sent it during the pumping above
    // has been waiting at its socket.
    ASSERT_TRUE(pumppair(&server, &b, onevent, [&] { return got[1] == 1; }, 3000));
    nethostdestroy(&a);
    nethostdestroy(&b);
    // With no connected peer left the packet is freed (the leak check sees it otherwise).
    netreset(pa);
    netreset(pb);
    broadcastreliable(&server, chat, sizeof chat);
    nethostdestroy(&server);
}

} // namespace

TEST(Transport, ConnectsBeyondTheLimitOfTheirDataAreDroppedBeforeENetTakesThem)
{
    // Players (data 1) up to one, spectators (data 2) none; other data is
    // ENet's alone. The connects are ENet's own, compressed as they travel.
    NetHost server;
    makeserverhost(&server, 4);
    const NetConnectLimit limits[] = {{1, 1}, {2, 0}};
    ASSERT_EQ(nethostlimitconnects(&server, limits, 2), 0);
    NetHost first, second, watcher, other, again;
    ENetPeer* peer = nullptr;
    ASSERT_TRUE(connectpair(&server, &first, 1, &peer));
    ENetPeer* refused = nullptr;
    // The client gets no connect event, so this call runs through its full 3 seconds. connectpair
    // clears the peer pointer first, so the null checked next comes from this attempt.
    EXPECT_FALSE(connectpair(&server, &second, 1, &refused)) << "a second of data 1";
    EXPECT_EQ(refused, nullptr) << "no peer was taken for it";
    EXPECT_FALSE(connectpair(&server, &watcher, 2, &refused)) << "data 2 has no place";
    EXPECT_TRUE(connectpair(&server, &other, 7, &refused)) << "data without a limit";
    // The first leaves: its place is free again.
    enet_peer_reset(peer);
    // Data 1 again, which was refused while the first client held the only place; the reset on the
    // server's side is enough to free it.
    EXPECT_TRUE(connectpair(&server, &again, 1, &peer));
    EXPECT_EQ(nethostlimitconnects(&server, limits, NET_CONNECT_LIMITS_MAX + 1), -1);
    // The hosts whose connects were refused are closed too, because connectpair leaves them open.
    for (NetHost* h : {&first, &second, &watcher, &other, &again, &server})
        nethostdestroy(h);
}
