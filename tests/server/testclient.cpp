#include "testclient.h"

#include <cstring>
#include <enet/enet.h>
#include <time.h>

namespace {

std::vector<uint8_t> withtext(uint8_t byte0, const std::string& text);

long long nowms()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

unsigned get24(const uint8_t* p)
{
    return unsigned(p[0]) | unsigned(p[1]) << 8 | unsigned(p[2]) << 16;
}

void unpack(unsigned v, int* out)
{
    out[0] = int(v & 511);
    out[1] = int(v >> 9 & 511);
    out[2] = int(v >> 18 & 63);
}

void readstate(TestClient& c, const uint8_t* m)
{
    uint32_t word = uint32_t(m[0]) | uint32_t(m[1]) << 8 | uint32_t(m[2]) << 16 | uint32_t(m[3]) << 24;
    c.state.slot = int(word >> 5 & 31);
    c.state.score[0] = int(word >> 10 & 63);
    c.state.score[1] = int(word >> 16 & 63);
    c.state.caplimit = int(word >> 22 & 63);
    c.state.carrier[0] = word >> 30 & 1 ? m[4] : -1;
    c.state.carrier[1] = word >> 31 & 1 ? m[7] : -1;
    unpack(get24(m + 4), c.state.objects[1]);
    unpack(get24(m + 7), c.state.objects[0]);
    unpack(get24(m + 10), c.state.objects[2]);
    unpack(get24(m + 13), c.state.objects[3]);
}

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
    int id = m[0] & 15;
    if (id == 15) {
        c.map.insert(c.map.end(), m.begin() + 1, m.end());
        c.rows++;
    } else if (id == 8 && m.size() >= 7) {
        c.records.push_back(m);
    } else if (id == 12 && !(m[0] & 16) && m.size() == 16) {
        readstate(c, m.data());
        c.joined = 1;
    }
}

void service(TestClient& c, int waitms)
{
    if (!c.host)
        return;
    ENetEvent e;
    while (enet_host_service(c.host, &e, enet_uint32(waitms)) > 0) {
        waitms = 0;
        if (e.type == ENET_EVENT_TYPE_CONNECT)
            c.connected = 1;
        else if (e.type == ENET_EVENT_TYPE_DISCONNECT)
            c.disconnected = 1;
        else if (e.type == ENET_EVENT_TYPE_RECEIVE) {
            take(c, e.packet);
            enet_packet_destroy(e.packet);
        }
    }
}

} // namespace

int clientbegin(TestClient& c, unsigned release, const char* source)
{
    ENetAddress local{};
    enet_address_set_host_ip(&local, source);
    local.port = 0;
    c.host = enet_host_create(&local, 1, 1, 0, 0);
    if (!c.host)
        return 0;
    enet_host_compress_with_range_coder(c.host);
    ENetAddress address{};
    enet_address_set_host(&address, "127.0.0.1");
    address.port = 32887;
    c.peer = enet_host_connect(c.host, &address, 1, release);
    return c.peer != nullptr;
}

int clientconnect(TestClient& c, unsigned release, const char* source, int milliseconds)
{
    if (!clientbegin(c, release, source))
        return 0;
    long long end = nowms() + milliseconds;
    while (!c.connected && !c.disconnected && nowms() < end)
        service(c, 5);
    return c.connected;
}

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
    if (c.host) {
        if (c.peer && c.connected && !c.disconnected) {
            enet_peer_disconnect(c.peer, 0);
            enet_host_flush(c.host);
        }
        enet_host_destroy(c.host);
    }
    c.host = nullptr;
    c.peer = nullptr;
}

void clientsend(TestClient& c, const std::vector<uint8_t>& bytes, int unsequenced)
{
    if (!c.peer)
        return;
    ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(),
                                       unsequenced ? ENET_PACKET_FLAG_UNSEQUENCED : ENET_PACKET_FLAG_RELIABLE);
    enet_peer_send(c.peer, 0, p);
    enet_host_flush(c.host);
}

void pumpclients(const std::vector<TestClient*>& clients, int milliseconds)
{
    long long end = nowms() + milliseconds;
    do {
        for (TestClient* c : clients)
            service(*c, 0);
        struct timespec ts{0, 2000000};
        nanosleep(&ts, nullptr);
    } while (nowms() < end);
}

std::vector<uint8_t> waitmessage(TestClient& c, const std::vector<TestClient*>& all, uint8_t byte0, uint8_t mask,
                                 int milliseconds)
{
    long long end = nowms() + milliseconds;
    for (;;) {
        for (size_t i = 0; i < c.inbox.size(); i++)
            if (!c.inbox[i].empty() && (c.inbox[i][0] & mask) == (byte0 & mask)) {
                std::vector<uint8_t> m = c.inbox[i];
                c.inbox.erase(c.inbox.begin() + long(i));
                return m;
            }
        if (nowms() >= end)
            return {};
        pumpclients(all, 2);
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
// byte0, the text and its NUL.
std::vector<uint8_t> withtext(uint8_t byte0, const std::string& text)
{
    std::vector<uint8_t> m(text.size() + 2, 0);
    m[0] = byte0;
    memcpy(m.data() + 1, text.data(), text.size());
    return m;
}
} // namespace

std::vector<uint8_t> msgjoin(int team, int weapon, const std::string& name)
{
    return withtext(uint8_t(8 | team << 4 | weapon << 5), name);
}

std::vector<uint8_t> msgfloats(int id, float x, float y, float z)
{
    std::vector<uint8_t> m(13);
    m[0] = uint8_t(id);
    memcpy(&m[1], &x, 4);
    memcpy(&m[5], &y, 4);
    memcpy(&m[9], &z, 4);
    return m;
}

std::vector<uint8_t> msgword(uint32_t word)
{
    return {uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24)};
}

std::vector<uint8_t> msgblock(int action, int x, int y, int z)
{
    return msgword(11u | uint32_t(action) << 4 | uint32_t(x) << 6 | uint32_t(y) << 15 | uint32_t(z) << 24);
}

std::vector<uint8_t> msgchat(int mode, const std::string& text)
{
    return withtext(uint8_t(14 | mode << 4), text);
}

uint32_t wordof(const std::vector<uint8_t>& m, int at)
{
    uint32_t w = 0;
    for (int i = 3; i >= 0; i--)
        w = w << 8 | (size_t(at + i) < m.size() ? m[size_t(at + i)] : 0);
    return w;
}

float floatof(const std::vector<uint8_t>& m, int at)
{
    uint32_t w = wordof(m, at);
    float f;
    memcpy(&f, &w, 4);
    return f;
}
