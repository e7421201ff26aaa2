// The join over real ENet on loopback: the server side runs in a forked child
// with its own copy of the world, the client downloads into this process's
// world with the client's own session code, so "the client's world equals
// the server's" compares two worlds.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <vector>

#include "client/play/keys.h"
#include "client/session/session.h"
#include "loopback.h"
#include "mapfixture.h"
#include "net/connection.h"
#include "net/datagramcoder.h"
#include "net/maptransfer.h"
#include "platform/input.h"
#include "world/edit.h"
#include "world/mapfile.h"
#include "world/voxelmap.h"
#include <enet/enet.h>
#include <enet/protocol.h>

namespace {

constexpr uint32_t RELEASE = 0x5EED1234;

// Hills with air pockets carved under the surface, so that many columns hold
// several slabs.
void loadtestworld()
{
    loadheightmap(hillheight);
    for (int i = 0; i < 3000; i++) {
        int x = (i * 37) % 500 + 6, y = (i * 91) % 500 + 6;
        int z = maptopz(x, y) + 3;
        if (z < 60)
            mapremoveone(x, y, z);
    }
}

// Solidity of the whole world as one number: every column's span list.
uint64_t worldhash()
{
    uint64_t h = 1469598103934665603ull;
    int32_t spans[66];
    for (int y = 0; y < MAP_SIZE; y++)
        for (int x = 0; x < MAP_SIZE; x++) {
            int n = mapspans(x, y, spans);
            for (int i = 0; i < n; i++)
                h = (h ^ uint32_t(spans[i])) * 1099511628211ull;
        }
    return h;
}

void wipeclientworld()
{
    memset(voxelmap.columnheap, 0xAB, sizeof voxelmap.columnheap - HEAP_GUARD_WORDS * 4);
    memset(voxelmap.columntable, 0, sizeof voxelmap.columntable);
    playersreset();
}

// The server side of a test: admits connections, runs the join sequence and
// waits until every admitted client has disconnected.
struct JoinServer {
    PlayerState slots[MAX_PLAYERS];
    GameStateMessage state;
    int connects = 1; // connect events to handle
    std::function<void(ENetPeer*)> beforestate; // between the rows and the records
    std::function<void(NetHost*, ENetPeer*)> afterjoin;
    std::function<int(NetHost*, ENetPeer*)> join; // replaces the normal sequence when set
    int admitted = 0, refused = 0;

    int serve(NetHost* server)
    {
        int disconnects = 0, seen = 0;
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end && (seen < connects || disconnects < admitted)) {
            NetEvent e;
            if (netservice(server, &e, 50) <= 0)
                continue;
            neteventdone(&e);
            if (e.type == NET_EVENT_DISCONNECT)
                disconnects++;
            if (e.type != NET_EVENT_CONNECT)
                continue;
            seen++;
            int slot = admitconnection(e, RELEASE, slots, netpeerslots(e.peer), 0);
            if (slot < 0) {
                refused++;
                continue;
            }
            admitted++;
            slots[slot].connected = 1;
            slots[slot].team = -1;
            if (join) {
                if (join(server, e.peer) != 0)
                    return 10;
                continue;
            }
            PlayerRecordMessage records[MAX_PLAYERS];
            GameStateMessage own = state;
            own.ownslot = slot;
            if (sendmap(e.peer) != 0)
                return 11;
            if (beforestate)
                beforestate(e.peer);
            if (sendgamestate(e.peer, records, collectplayerrecords(slots, slot, records), own) != 0)
                return 11;
            if (afterjoin)
                afterjoin(server, e.peer);
        }
        return seen == connects && disconnects == admitted ? 0 : 12;
    }
};

pid_t startjoinserver(int peers, JoinServer* js, uint16_t* port)
{
    NetHost server;
    makeserverhost(&server, peers);
    return runserverchild(&server, [js](NetHost* host) { return js->serve(host); }, port);
}

// The client's download over host as a session runs it: nullptr with the
// world loaded, else the session's end text.
const char* clientdownload(NetHost* host)
{
    return sessiondownloadfrom(host) == 0 ? nullptr : session.endtext;
}

TEST(Join, FullTransferGivesTheClientTheServersWorldPlayersAndState)
{
    loadtestworld();
    std::vector<uint8_t> servermap = savedbytes();
    uint64_t serverhash = worldhash();

    static JoinServer js;
    js = {};
    PlayerState& other = js.slots[2];
    other.connected = 1, other.team = 1, other.weapon = 1, other.tool = 2, other.score = 1030;
    other.buildcolor = 0x123456;
    strcpy(other.name, "Deuce");
    js.state = {0, 3, 7, 10, 1, 2, 0, 0, {0, 0, 0}, {10, 200, 30}, {5, 250, 40}, {500, 260, 41}};
    // Slot 3 joins, changes weapon and leaves while the client downloads; a
    // weapon the game does not have is refused.
    js.beforestate = [](ENetPeer* peer) {
        uint8_t bytes[MESSAGE_MAX_BYTES];
        sendreliable(peer, bytes, encodeplayerrecord({3, 0, 1, 3, 0, 0x7F7F7F, "Left"}, bytes));
        sendreliable(peer, bytes, encodeweaponchange({3, 0}, bytes));
        sendreliable(peer, bytes, encodeweaponchange({3, 7}, bytes));
        sendreliable(peer, bytes, encodeplayerleft({3}, bytes));
    };
    uint16_t port;
    pid_t child = startjoinserver(4, &js, &port);

    wipeclientworld();
    NetHost client;
    ASSERT_EQ(connecttoserver(&client, loopbackaddress(), RELEASE, port), 0);
    // Each message through the session's one way in, as its frames take
    // them; the rows counted as they arrive.
    std::vector<int> rows;
    bool arrived = false;
    sessionjoin(sourceconnection(&client));
    while (session.state == SESSION_DOWNLOADING) {
        SourceMessage m;
        int status = sourcepoll(&session.source, NET_WAIT_MS, &m);
        ASSERT_EQ(status, SOURCE_MESSAGE) << "the join ended early";
        DownloadMessage part;
        if (decodedownloadmessage(m.bytes, m.length, &part) == DOWNLOAD_STATE) {
            // What arrived is byte for byte the server's map, before the
            // game state loads it.
            ASSERT_EQ(session.download.mapbytes, servermap.size());
            arrived = memcmp(&voxelmap.columnheap[1], servermap.data(), servermap.size()) == 0;
        }
        sessionapply(m.bytes, m.length);
        sourcedone(&m);
        if (rows.empty() || rows.back() != session.download.rows)
            rows.push_back(session.download.rows);
    }
    ASSERT_EQ(session.state, SESSION_PLAYING) << session.endtext;
    EXPECT_TRUE(arrived);
    EXPECT_EQ(session.download.rows, 512);
    // ...and loads into the same world; only the shading is the client's own.
    EXPECT_TRUE(withoutshade(savedbytes()) == withoutshade(servermap));
    EXPECT_EQ(worldhash(), serverhash);
    disconnectfromserver(&client);
    nethostdestroy(&client);
    EXPECT_EQ(waitchild(child), 0) << "the server saw no polite disconnect";

    const PlayerState& p = players[2];
    EXPECT_TRUE(p.connected);
    EXPECT_STREQ(p.name, "Deuce");
    EXPECT_EQ(std::tie(p.team, p.weapon, p.tool, p.score, p.buildcolor), std::make_tuple(1, 1, 2, 6, 0x123456));
    EXPECT_TRUE(p.hasintel);
    for (int i = 0; i < MAX_PLAYERS; i++)
        EXPECT_EQ(players[i].connected, i == 2) << "slot " << i;
    EXPECT_STREQ(players[3].name, "Left");
    EXPECT_EQ(players[3].weapon, 0);

    GameStateMessage want = js.state;
    want.ownslot = 0;
    EXPECT_EQ(0, memcmp(&session.download.state, &want, sizeof want));
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), 1);
    EXPECT_EQ(rows.back(), 512);
}

// Datagrams a client host received, by length and by whether ENet's header
// marks them compressed; counted before ENet reads them.
struct Arrivals {
    int compressed, large, largecompressed;
};
Arrivals arrivals;

int ENET_CALLBACK countarrival(ENetHost* host, ENetEvent*)
{
    if (host->receivedDataLength < sizeof(enet_uint16))
        return 0;
    enet_uint16 peerid = enet_uint16(host->receivedData[0] << 8 | host->receivedData[1]);
    bool compressed = peerid & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED;
    bool large = host->receivedDataLength > NET_COMPRESS_MAX_BYTES + sizeof(ENetProtocolHeader);
    arrivals.compressed += compressed;
    arrivals.large += large;
    arrivals.largecompressed += large && compressed;
    return 0;
}

// A client built before the server sent bulk data uncompressed has ENet's
// plain range coder: it must still read every datagram and build the same
// world, while small datagrams stay compressed both ways.
TEST(Join, AClientWithThePlainRangeCoderGetsTheSameWorld)
{
    loadtestworld();
    std::vector<uint8_t> servermap = savedbytes();
    uint64_t serverhash = worldhash();
    static JoinServer js;
    js = {};
    // Small messages after the rows, so that some datagrams are below the limit.
    js.beforestate = [](ENetPeer* peer) {
        uint8_t bytes[MESSAGE_MAX_BYTES];
        for (int i = 0; i < 20; i++)
            sendreliable(peer, bytes, encodeweaponchange({3, 0}, bytes));
    };
    uint16_t port;
    pid_t child = startjoinserver(4, &js, &port);

    wipeclientworld();
    NetHost client;
    ASSERT_EQ(nethostcreate(&client, nullptr, 1), 0);
    ASSERT_EQ(enet_host_compress_with_range_coder(client.host), 0);
    arrivals = {};
    client.host->intercept = countarrival;
    client.peer = netconnect(&client, loopbackaddress(), port, RELEASE);
    NetEvent event;
    ASSERT_TRUE(client.peer && netservice(&client, &event, NET_WAIT_MS) > 0 && event.type == NET_EVENT_CONNECT);
    const char* failure = clientdownload(&client);
    ASSERT_EQ(failure, nullptr) << failure;
    EXPECT_EQ(session.download.rows, 512);
    EXPECT_TRUE(withoutshade(savedbytes()) == withoutshade(servermap));
    EXPECT_EQ(worldhash(), serverhash);
    // The map is about 1,500 full datagrams.
    EXPECT_GT(arrivals.large, 1000);
    EXPECT_EQ(arrivals.largecompressed, 0);
    EXPECT_GT(arrivals.compressed, 0);
    disconnectfromserver(&client);
    nethostdestroy(&client);
    EXPECT_EQ(waitchild(child), 0) << "the server saw no polite disconnect";
}

// The rows wait for the peer's window outside ENet; a reliable message sent
// to the peer meanwhile, by any of the three ways of sending, must still
// arrive after every row and the game state, in the order it was sent.
TEST(Join, ReliableSendsDuringTheRowsArriveAfterTheGameStateInOrder)
{
    loadtestworld();
    static JoinServer js;
    js = {};
    js.afterjoin = [](NetHost* host, ENetPeer* peer) {
        uint8_t bytes[MESSAGE_MAX_BYTES];
        sendreliable(peer, bytes, encodeplayerleft({5}, bytes));
        NetPeer* one[] = {peer};
        sendmany(one, 1, bytes, encodeplayerleft({6}, bytes), 1);
        broadcastreliable(host, bytes, encodeplayerleft({7}, bytes));
        sendreliable(peer, bytes, encodeplayerleft({8}, bytes));
    };
    uint16_t port;
    pid_t child = startjoinserver(4, &js, &port);

    NetHost client;
    ASSERT_EQ(connecttoserver(&client, loopbackaddress(), RELEASE, port), 0);
    int rows = 0, staterow = -1;
    std::vector<int> left; // the departures, with the rows seen before each
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (left.size() < 4 && std::chrono::steady_clock::now() < end) {
        ENetEvent e;
        if (enet_host_service(client.host, &e, 50) <= 0 || e.type != ENET_EVENT_TYPE_RECEIVE)
            continue;
        DownloadMessage m;
        int part = decodedownloadmessage(e.packet->data, e.packet->dataLength, &m);
        rows += part == DOWNLOAD_ROW;
        if (part == DOWNLOAD_STATE)
            staterow = rows;
        if (part == DOWNLOAD_LEFT)
            left.push_back(m.left.slot * 1000 + rows);
        enet_packet_destroy(e.packet);
    }
    EXPECT_EQ(staterow, 512);
    EXPECT_EQ(left, (std::vector<int>{5512, 6512, 7512, 8512}));
    disconnectfromserver(&client);
    nethostdestroy(&client);
    EXPECT_EQ(waitchild(child), 0);
}

TEST(Join, BlockChangesDuringTheJoinReachTheClientEitherWay)
{
    loadtestworld();
    const int ax = 100, ay = 150, az = maptopz(ax, ay), bx = 300, by = 250, bz = maptopz(bx, by);
    static JoinServer js;
    js = {};
    static int hashpipe[2];
    ASSERT_EQ(pipe(hashpipe), 0);
    NetHost server;
    uint16_t port;
    makeserverhost(&server, 4);
    pid_t child = runserverchild(&server, [=](NetHost* host) {
        // Before the join: the rows carry the change.
        mapremoveone(ax, ay, az);
        // Right after the join sequence, while the client still downloads:
        // the change comes as a block action behind the game state.
        js.afterjoin = [=](NetHost* h, ENetPeer*) {
            mapremoveone(bx, by, bz);
            uint8_t bytes[MESSAGE_MAX_BYTES];
            broadcastreliable(h, bytes, encodeblockactionrelay({BLOCK_REMOVE_ONE, bx, by, bz, -1}, bytes));
        };
        int status = js.serve(host);
        uint64_t hash = worldhash();
        return write(hashpipe[1], &hash, sizeof hash) == sizeof hash ? status : 20;
    }, &port);
    close(hashpipe[1]);

    wipeclientworld();
    NetHost client;
    ASSERT_EQ(connecttoserver(&client, loopbackaddress(), RELEASE, port), 0);
    const char* failure = clientdownload(&client);
    ASSERT_EQ(failure, nullptr) << failure;
    EXPECT_FALSE(mapsolid(ax, ay, az));
    EXPECT_TRUE(mapsolid(bx, by, bz));
    bool applied = false;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!applied && std::chrono::steady_clock::now() < end) {
        ENetEvent e;
        if (enet_host_service(client.host, &e, 50) <= 0 || e.type != ENET_EVENT_TYPE_RECEIVE)
            continue;
        BlockActionMessage action;
        if (decodeblockactionrelay(e.packet->data, e.packet->dataLength, &action) && action.action == BLOCK_REMOVE_ONE) {
            mapremoveone(action.x, action.y, action.z);
            applied = true;
        }
        enet_packet_destroy(e.packet);
    }
    EXPECT_TRUE(applied);
    EXPECT_FALSE(mapsolid(bx, by, bz));
    disconnectfromserver(&client);
    nethostdestroy(&client);
    uint64_t serverhash = 0;
    EXPECT_EQ(read(hashpipe[0], &serverhash, sizeof serverhash), ssize_t(sizeof serverhash));
    close(hashpipe[0]);
    EXPECT_EQ(waitchild(child), 0);
    EXPECT_EQ(worldhash(), serverhash);
}

TEST(Join, ReleaseCheckAdmitsAnEqualValueAndResetsADifferentOne)
{
    loadflatmap(40);
    static JoinServer js;
    js = {};
    js.connects = 2;
    uint16_t port;
    pid_t child = startjoinserver(4, &js, &port);

    NetHost same, other;
    ASSERT_EQ(connecttoserver(&same, loopbackaddress(), RELEASE, port), 0);
    const char* failure = clientdownload(&same);
    EXPECT_EQ(failure, nullptr) << failure;
    // ENet completes the handshake before the server looks at the value, so
    // the other build connects, then hears nothing more.
    ASSERT_EQ(connecttoserver(&other, loopbackaddress(), RELEASE ^ 1, port), 0);
    failure = clientdownload(&other);
    ASSERT_TRUE(failure);
    EXPECT_TRUE(strcmp(failure, DOWNLOAD_TIMEOUT_TEXT) == 0 || strcmp(failure, DOWNLOAD_DISCONNECT_TEXT) == 0)
        << failure;
    EXPECT_EQ(session.download.rows, 0);
    nethostdestroy(&other);
    disconnectfromserver(&same);
    nethostdestroy(&same);
    EXPECT_EQ(waitchild(child), 0);
}

TEST(Join, WithMaxPlayersOneASecondClientCannotConnect)
{
    loadflatmap(40);
    static JoinServer js;
    js = {};
    uint16_t port;
    pid_t child = startjoinserver(1, &js, &port);

    NetHost first, second;
    ASSERT_EQ(connecttoserver(&first, loopbackaddress(), RELEASE, port), 0);
    const char* failure = clientdownload(&first);
    ASSERT_EQ(failure, nullptr) << failure;
    // Nobody had joined: the rows and the game state, no player records.
    EXPECT_EQ(session.download.rows, 512);
    for (const PlayerState& p : players)
        EXPECT_FALSE(p.connected);
    // The first has not joined a team, and still holds the only slot.
    EXPECT_EQ(connecttoserver(&second, loopbackaddress(), RELEASE, port), 1);
    disconnectfromserver(&first);
    nethostdestroy(&first);
    EXPECT_EQ(waitchild(child), 0);
}

// A server that sends its own packets instead of the real join sequence.
// drawn: the joining frames of the client, which look at the keyboard.
void expectdownloadfails(const std::function<int(NetHost*, ENetPeer*)>& join, int drawn, const char* text)
{
    static JoinServer js;
    js = {};
    js.join = join;
    uint16_t port;
    pid_t child = startjoinserver(1, &js, &port);
    wipeclientworld();
    NetHost client;
    ASSERT_EQ(connecttoserver(&client, loopbackaddress(), RELEASE, port), 0);
    sessionjoin(sourceconnection(&client));
    EXPECT_EQ(sessiondownload(drawn), -1);
    EXPECT_STREQ(session.endtext, text);
    disconnectfromserver(&client);
    nethostdestroy(&client);
    EXPECT_EQ(waitchild(child), 0);
}

int sendgamestateonly(ENetPeer* peer)
{
    uint8_t bytes[MESSAGE_MAX_BYTES];
    return sendreliable(peer, bytes, encodegamestate({}, bytes));
}

TEST(Join, DownloadRefusesADamagedOrOversizedMapAndHonoursEsc)
{
    // Rows that do not make a world.
    expectdownloadfails(
        [](NetHost*, ENetPeer* peer) {
            std::vector<uint8_t> row(4001, 0xEE);
            row[0] = MSG_MAPDATA;
            for (int i = 0; i < 3; i++)
                sendreliable(peer, row.data(), row.size());
            return sendgamestateonly(peer);
        },
        0, DOWNLOAD_DAMAGED_TEXT);
    // More bytes than the heap holds: 128 full staging rows are already 16 MiB.
    expectdownloadfails(
        [](NetHost* host, ENetPeer* peer) {
            std::vector<uint8_t> row(MAP_ROW_STAGING_BYTES, 0);
            row[0] = MSG_MAPDATA;
            for (int i = 0; i < 130; i++) {
                sendreliable(peer, row.data(), row.size());
                if (i % 16 == 15)
                    netflush(host);
            }
            return sendgamestateonly(peer);
        },
        0, DOWNLOAD_OVERFLOW_TEXT);
    // Esc held is noticed in the first joining frame.
    loadflatmap(40);
    KeyDown[KEY_ESCAPE] = 1;
    expectdownloadfails([](NetHost*, ENetPeer* peer) { return sendmap(peer) | sendgamestateonly(peer); }, 1,
                        DOWNLOAD_QUIT_TEXT);
    KeyDown[KEY_ESCAPE] = 0;
}

TEST(Join, SendMapRefusesARowLongerThanTheStagingBuffer)
{
    loadflatmap(40);
    // Row 5 becomes columns of alternating solid and air voxels: 32 slabs of
    // 8 bytes each, far more than 131,072 bytes for the row.
    std::vector<uint8_t> bytes = savedbytes();
    std::vector<uint8_t> rebuilt;
    size_t at = 0;
    for (int i = 0; i < MAP_COLUMNS; i++) {
        size_t length = size_t(mapcolumnbytes(voxelmap.columntable[i]));
        if (i / MAP_SIZE != 5) {
            rebuilt.insert(rebuilt.end(), bytes.begin() + long(at), bytes.begin() + long(at + length));
        } else {
            for (int z = 0; z < 62; z += 2) {
                uint8_t slab[8] = {2, uint8_t(z), uint8_t(z), uint8_t(z ? z - 1 : 0), 0x40, 0x40, 0x40, 0x7F};
                rebuilt.insert(rebuilt.end(), slab, slab + 8);
            }
            uint8_t last[12] = {0, 62, 63, 61, 0x40, 0x40, 0x40, 0x7F, 0x40, 0x40, 0x40, 0x7F};
            rebuilt.insert(rebuilt.end(), last, last + 12);
        }
        at += length;
    }
    MapProblem problem;
    ASSERT_TRUE(mapplace(rebuilt.data(), rebuilt.size(), &problem)) << problem.text;
    mapload();

    NetHost server, client;
    makeserverhost(&server, 1);
    ENetPeer* peer;
    ASSERT_TRUE(connectpair(&server, &client, 0, &peer));
    EXPECT_EQ(sendmap(peer), -1);
    int rows = 0;
    auto onevent = [&](NetHost*, ENetEvent& e) {
        if (e.type == ENET_EVENT_TYPE_RECEIVE) {
            rows += messageid(e.packet->data, e.packet->dataLength) == MSG_MAPDATA;
            enet_packet_destroy(e.packet);
        }
    };
    pumppair(&server, &client, onevent, [&] { return false; }, 500);
    EXPECT_EQ(rows, 5);
    nethostdestroy(&client);
    nethostdestroy(&server);
}

} // namespace
