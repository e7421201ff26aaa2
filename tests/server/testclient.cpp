/*
 * Drives ENet clients by polling: packets reach a client only while service runs, so the waits
 * here are loops around it. Until the game state arrives, take sorts messages into map, records
 * and state; afterwards each one goes unparsed into the inbox, where waitmessage and countmessages
 * look. The connected, disconnected and joined flags are how service reports back to those loops.
 * An ENet host must not be used by two threads at once, so clientsjoin gives each client its own
 * thread, and a client held by a ClientPump is not to be touched elsewhere.
 */
#include "testclient.h"

#include "net/messages.h"

#include <cstring>
#include <time.h>
#include <enet/enet.h>

// Read when a connection begins, so starting another server redirects later clients and leaves
// existing links alone.
uint16_t testgameport = GAME_PORT;

namespace {

long long nowms()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

void copy3(const int* from, int* to)
{
    memcpy(to, from, 3 * sizeof(int));
}

int readstate(TestClient& c, const std::vector<uint8_t>& bytes)
{
    GameStateMessage m;
    if (!decodegamestate(bytes.data(), bytes.size(), &m))
        return 0;
    c.state.slot = m.ownslot;
    c.state.score[0] = m.bluescore;
    c.state.score[1] = m.greenscore;
    c.state.caplimit = m.caplimit;
    // Index 0 is Blue, whose carrier holds the Green intel, hence the crossed names. With the
    // Green intel on slot 3 and the Blue one not carried, carrier becomes {3, -1}.
    c.state.carrier[0] = m.greencarried ? m.greencarrier : -1;
    c.state.carrier[1] = m.bluecarried ? m.bluecarrier : -1;
    copy3(m.blueintel, c.state.objects[0]);
    copy3(m.greenintel, c.state.objects[1]);
    copy3(m.bluebase, c.state.objects[2]);
    copy3(m.greenbase, c.state.objects[3]);
    return 1;
}

// The game state ends the join sequence. Once joined is set nothing is decoded here any more, so
// even a later game state lands in the inbox and leaves c.state as it was.
void take(TestClient& c, const ENetPacket* p)
{
    if (p->dataLength == 0)
        return;
    std::vector<uint8_t> m(p->dataLength);
    memcpy(m.data(), p->data, p->dataLength);
    if (c.joined) {
        c.inbox.push_back(std::move(m));
        return;
    }
    PlayerRecordMessage record;
    switch (messageid(m.data(), m.size())) {
    case MSG_MAPDATA:
        // The first byte is the message id; the rest is appended in order of arrival. rows counts
        // these messages, not bytes.
        c.map.insert(c.map.end(), m.begin() + 1, m.end());
        c.rows++;
        break;
    case MSG_PLAYERSETUP:
        if (decodeplayerrecord(m.data(), m.size(), &record))
            c.records.push_back(m);
        break;
    case MSG_GAMESTATE:
        // A state that fails to decode leaves joined at 0, so clientjoin goes on waiting.
        c.joined = readstate(c, m);
        break;
    }
}

void service(TestClient& c, int waitms)
{
    if (!c.net.host)
        return;
    // A bounded number of events per call: while the server streams a map,
    // draining one client to the end could starve the others of service
    // until their connections time out.
    ENetEvent e;
    for (int events = 0; events < 256 && enet_host_service(c.net.host, &e, enet_uint32(waitms)) > 0; events++) {
        // Only the first event may be waited for; the following rounds take what is already there.
        waitms = 0;
        if (e.type == ENET_EVENT_TYPE_CONNECT)
            c.connected = 1;
        else if (e.type == ENET_EVENT_TYPE_DISCONNECT) {
            c.disconnected = 1;
            c.disconnectdata = e.data;
        } else if (e.type == ENET_EVENT_TYPE_RECEIVE) {
            take(c, e.packet);
            // ENet hands a received packet over to the caller. take has copied its bytes, so it
            // can be freed here.
            enet_packet_destroy(e.packet);
        }
    }
}

} // namespace

int clientbegin(TestClient& c, unsigned release, const char* source)
{
    ENetAddress local{};
    enet_address_set_host_ip(&local, source);
    // Port 0 lets the system pick a free one, so several clients can share a source address.
    local.port = 0;
    if (nethostcreate(&c.net, &local, 1) != 0)
        return 0;
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = testgameport;
    // This only queues the connection request; the handshake proceeds when the client is serviced.
    // The release value travels as ENet's connect data.
    c.net.peer = enet_host_connect(c.net.host, &address, 1, release);
    // ENet gives up on a peer that leaves a reliable command unanswered for
    // about 5 s. A server that shares a busy machine with the test (every
    // core taken by a build) can be held back that long while it streams
    // maps; the test client waits for it as long as the tests wait for
    // anything.
    if (c.net.peer)
        enet_peer_timeout(c.net.peer, 0, 60000, 90000);
    return c.net.peer != nullptr;
}

int clientconnect(TestClient& c, unsigned release, const char* source, int milliseconds)
{
    if (!clientbegin(c, release, source))
        return 0;
    long long end = nowms() + milliseconds;
    // A refusal sets disconnected and ends the wait before the time is up.
    while (!c.connected && !c.disconnected && nowms() < end)
        service(c, 5);
    return c.connected;
}

// The time covers the download only. Connecting has its own default of 2500 ms before it, so with
// both defaults a call can take about 12.5 s.
int clientjoin(TestClient& c, unsigned release, const char* source, int milliseconds)
{
    if (!clientconnect(c, release, source))
        return 0;
    long long end = nowms() + milliseconds;
    while (!c.joined && !c.disconnected && nowms() < end)
        service(c, 5);
    return c.joined;
}

TestClient::~TestClient()
{
    clientclose(*this);
}

void clientclose(TestClient& c)
{
    if (c.net.peer && c.connected && !c.disconnected) {
        netdisconnect(c.net.peer);
        // Sends the disconnect before the host goes away; otherwise the server would keep the
        // player until its own time-out.
        netflush(&c.net);
    }
    nethostdestroy(&c.net);
}

void clientsend(TestClient& c, const std::vector<uint8_t>& bytes, int unsequenced)
{
    if (!c.net.peer || bytes.empty())
        return;
    if (unsequenced)
        sendunsequenced(c.net.peer, bytes.data(), bytes.size());
    else
        sendreliable(c.net.peer, bytes.data(), bytes.size());
    // Sends at once instead of at the client's next service.
    netflush(&c.net);
}

int clientdelivered(TestClient& c, int milliseconds)
{
    long long end = nowms() + milliseconds;
    // One list holds commands sent but not yet acknowledged, the other those still waiting to be
    // sent; both must be empty. With nothing outstanding the call returns without waiting.
    while (c.net.peer && !c.disconnected &&
           (!enet_list_empty(&c.net.peer->sentReliableCommands) || !enet_list_empty(&c.net.peer->outgoingCommands))) {
        if (nowms() >= end)
            return 0;
        service(c, 2);
    }
    return c.net.peer && !c.disconnected;
}

void pumpclients(const std::vector<TestClient*>& clients, int milliseconds)
{
    long long end = nowms() + milliseconds;
    // Each client is serviced at least once, even for a time of 0. The 2 ms sleep keeps the loop
    // from taking a whole core.
    do {
        for (TestClient* c : clients)
            service(*c, 0);
        struct timespec ts{0, 2000000};
        nanosleep(&ts, nullptr);
    } while (nowms() < end);
}

int clientsjoin(const std::vector<TestClient*>& clients, int milliseconds)
{
    long long end = nowms() + milliseconds;
    // The only data the threads share; everything else they change belongs to their own client.
    std::atomic<int> joined{0}, lost{0};
    std::vector<std::thread> threads;
    for (TestClient* c : clients)
        threads.emplace_back([c, end, &joined, &lost, count = int(clients.size())] {
            // A client that has joined stays serviced while the others
            // download, so that its link stays up meanwhile.
            int counted = 0;
            while (joined < count && !lost && nowms() < end) {
                service(*c, 5);
                // counted lets a thread add its client once only. Without it, one client that
                // joined early would raise joined in every round and end the wait for the others.
                if (c->joined && !counted++)
                    joined++;
                if (c->disconnected)
                    lost++;
            }
        });
    for (std::thread& t : threads)
        t.join();
    return joined;
}

// The thread reads done as soon as it starts, so done has to stay declared before thread in the
// class. The list is copied but the clients are not: they must outlive the pump.
ClientPump::ClientPump(std::vector<TestClient*> clients)
    : thread([this, clients] {
          while (!done)
              pumpclients(clients, 20);
      })
{
}

// Returns after the current round of about 20 ms. Once it is back, the test may use the clients
// again.
ClientPump::~ClientPump()
{
    done = true;
    thread.join();
}

std::vector<uint8_t> waitmessage(TestClient& c, const std::vector<TestClient*>& all, uint8_t byte0, uint8_t mask,
                                 int milliseconds)
{
    long long end = nowms() + milliseconds;
    for (;;) {
        // The oldest match is taken and other messages stay in place for later calls. Mask 0xFF
        // asks for the exact byte; with mask 0x0F, a first byte of 0x2E also matches 14.
        for (size_t i = 0; i < c.inbox.size(); i++)
            if (!c.inbox[i].empty() && (c.inbox[i][0] & mask) == (byte0 & mask)) {
                std::vector<uint8_t> m = c.inbox[i];
                c.inbox.erase(c.inbox.begin() + long(i));
                return m;
            }
        if (nowms() >= end)
            return {};
        pumpclients(all, 2);
        // c need not be in all, so it is serviced here as well.
        service(c, 0);
    }
}

int countmessages(const TestClient& c, uint8_t byte0, uint8_t mask)
{
    int n = 0;
    for (const auto& m : c.inbox)
        if (!m.empty() && (m[0] & mask) == (byte0 & mask))
            n++;
    return n;
}

namespace {
// The encoders fill out and return the length. Both arguments are evaluated before this body runs,
// so the bytes are already there to copy.
std::vector<uint8_t> encoded(const uint8_t* out, size_t n)
{
    return std::vector<uint8_t>(out, out + n);
}
} // namespace

std::vector<uint8_t> msgjoin(int team, int weapon, const std::string& name)
{
    JoinMessage m{};
    m.team = team;
    m.weapon = weapon;
    // Cuts a name that is too long for the field and still ends it with a zero.
    snprintf(m.name, sizeof m.name, "%s", name.c_str());
    uint8_t out[MESSAGE_MAX_BYTES];
    return encoded(out, encodejoin(m, out));
}

std::vector<uint8_t> msgfloats(int id, float x, float y, float z)
{
    VectorMessage m{-1, {x, y, z}};
    uint8_t out[MESSAGE_MAX_BYTES];
    // Any id other than MSG_POSITION builds an orientation message.
    return encoded(out, id == MSG_POSITION ? encodeclientposition(m, out) : encodeclientorientation(m, out));
}

std::vector<uint8_t> msgword(uint32_t word)
{
    // Lowest byte first, as wordof reads it back: 0x12345678 becomes 78 56 34 12.
    return {uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24)};
}

std::vector<uint8_t> msgblock(int action, int x, int y, int z)
{
    BlockActionMessage m{action, x, y, z, -1};
    uint8_t out[MESSAGE_MAX_BYTES];
    return encoded(out, encodeblockaction(m, out));
}

std::vector<uint8_t> msgtool(int tool)
{
    uint8_t out[MESSAGE_MAX_BYTES];
    return encoded(out, encodetool(ToolMessage{-1, tool}, out));
}

std::vector<uint8_t> msghit(int part, int target)
{
    uint8_t out[MESSAGE_MAX_BYTES];
    return encoded(out, encodehit(HitMessage{part, target}, out));
}

std::vector<uint8_t> msgchat(int mode, const std::string& text)
{
    ChatMessage m{};
    m.mode = mode;
    m.slot = -1;
    snprintf(m.text, sizeof m.text, "%s", text.c_str());
    uint8_t out[MESSAGE_MAX_BYTES];
    return encoded(out, encodechat(m, out));
}

uint32_t wordof(const std::vector<uint8_t>& m, int at)
{
    uint32_t w = 0;
    // Goes from the highest byte down, so the byte at "at" ends up lowest. Bytes past the end
    // count as 0: {0x34, 0x12} gives 0x1234.
    for (int i = 3; i >= 0; i--)
        w = w << 8 | (size_t(at + i) < m.size() ? m[size_t(at + i)] : 0);
    return w;
}

float floatof(const std::vector<uint8_t>& m, int at)
{
    uint32_t w = wordof(m, at);
    float f;
    // Copies the bits without converting the number: 0x3F800000 becomes 1.0.
    memcpy(&f, &w, 4);
    return f;
}
