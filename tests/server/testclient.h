#pragma once
// A scripted game client for tests, on the project's own transport and
// message encoders: connects with a release value, downloads the map and the
// game state, sends messages and collects what arrives. Malformed messages
// are built byte by byte by the tests themselves.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "net/transport.h"

struct GameStateInfo {
    int slot = -1;
    int score[2] = {};
    int caplimit = 0;
    int carrier[2] = {-1, -1}; // per team: the slot carrying the other intel
    int objects[4][3] = {};     // Blue intel, Green intel, Blue base, Green base: x, y, z
};

struct TestClient {
    NetHost net{};
    int connected = 0;
    int disconnected = 0;
    uint32_t disconnectdata = 0; // the reason the server's disconnect carried
    std::vector<uint8_t> map; // the downloaded VXL bytes
    int rows = 0;
    std::vector<std::vector<uint8_t>> records; // player records of the join sequence
    GameStateInfo state;
    int joined = 0; // the game state has arrived
    std::vector<std::vector<uint8_t>> inbox; // messages after the game state

    TestClient() = default;
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;
    ~TestClient();
};

// The game port clients connect to: that of the server a test started last.
extern uint16_t testgameport;

// source: the local address to send from (every 127.0.0.x reaches the server),
// so that clients can be told apart by address.
int clientconnect(TestClient& c, unsigned release, const char* source = "127.0.0.1", int milliseconds = 2500);
// Starts connecting without waiting; pumpclients carries it on.
int clientbegin(TestClient& c, unsigned release, const char* source = "127.0.0.1");
// Connects and downloads: 1 when the game state arrived.
int clientjoin(TestClient& c, unsigned release, const char* source = "127.0.0.1", int milliseconds = 10000);
void clientclose(TestClient& c);
void clientsend(TestClient& c, const std::vector<uint8_t>& bytes, int unsequenced = 0);
// Services c until the server has acknowledged every reliable message c sent
// (and so has handled them: a server handles what it receives in the tick it
// acknowledges it in). 1 when so within the time.
int clientdelivered(TestClient& c, int milliseconds);
// Services every client for the time given.
void pumpclients(const std::vector<TestClient*>& clients, int milliseconds);
// Services each client on a thread of its own until every one has joined,
// one is disconnected or the time is up, as each player's client has a
// process of its own; the number joined. One thread taking 32 downloads in
// turn left each client unserviced for seconds on a busy machine, and the
// server's ENet drops a peer that acknowledges nothing for 5 s.
int clientsjoin(const std::vector<TestClient*>& clients, int milliseconds);
// Keeps clients serviced on a thread of its own while it lives, so that their
// links stay up while the test waits on something else; the test leaves
// those clients alone meanwhile.
class ClientPump {
public:
    explicit ClientPump(std::vector<TestClient*> clients);
    ~ClientPump();

private:
    std::atomic<bool> done{false};
    std::thread thread;
};
// Services the clients until one message of c starting with byte0 (or
// matching mask) arrives; returns it, or an empty vector on time-out. The
// message is taken out of the inbox.
std::vector<uint8_t> waitmessage(TestClient& c, const std::vector<TestClient*>& all, uint8_t byte0, uint8_t mask,
                                 int milliseconds);
// Messages of the inbox whose first byte matches under mask.
int countmessages(const TestClient& c, uint8_t byte0, uint8_t mask);

// Message builders.
std::vector<uint8_t> msgjoin(int team, int weapon, const std::string& name);
std::vector<uint8_t> msgfloats(int id, float x, float y, float z);
std::vector<uint8_t> msgblock(int action, int x, int y, int z);
std::vector<uint8_t> msgchat(int mode, const std::string& text);
std::vector<uint8_t> msgword(uint32_t word);
std::vector<uint8_t> msgtool(int tool);
std::vector<uint8_t> msghit(int part, int target);
uint32_t wordof(const std::vector<uint8_t>& m, int at = 0);
float floatof(const std::vector<uint8_t>& m, int at);
