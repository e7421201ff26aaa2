// Links to the real master that are not honest game servers: none of them
// changes the list, and the master goes on serving it.
#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "master/servertable.h"
#include "masterprocess.h"
#include "rawlinks.h"
#include "net/protocol.h"
#include "net/transport.h"

namespace {

// Keeps every link alive while the test reads the list.
struct Pumping {
    std::vector<RawLinks*> links;
    std::atomic<bool> stop{false};
    std::thread thread;

    explicit Pumping(std::vector<RawLinks*> all) : links(std::move(all))
    {
        thread = std::thread([this] {
            while (!stop)
                for (RawLinks* l : links)
                    l->pump(1);
        });
    }
    ~Pumping()
    {
        stop = true;
        thread.join();
    }
};

std::string gunzip(const std::string& packed)
{
    z_stream z{};
    std::string out;
    if (inflateInit2(&z, 15 + 16) != Z_OK)
        return out;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = uInt(packed.size());
    char chunk[65536];
    int result;
    do {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        result = inflate(&z, Z_NO_FLUSH);
        out.append(chunk, sizeof chunk - z.avail_out);
    } while (result == Z_OK);
    inflateEnd(&z);
    return result == Z_STREAM_END ? out : "";
}

std::string info(int limit, const std::string& name, const std::string& after = "")
{
    return std::string(1, char(limit)) + name + std::string(1, '\0') + after;
}

TEST(MasterHostile, BadLinksAndMessagesChangeNothing)
{
    MasterProcess master;
    ASSERT_TRUE(masterstart(master));
    struct Case {
        const char* what;
        uint32_t connectdata;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"connect data 17", 17, {info(8, "Wrong Data", "\x01\x02")}},
        {"connect data 0", 0, {info(8, "Zero Data")}},
        {"short", MASTER_CONNECT_DATA, {"\x08"}},
        {"a count first", MASTER_CONNECT_DATA, {"\x03", info(8, "Late Info")}},
        {"long", MASTER_CONNECT_DATA, {info(8, std::string(40, 'L'))}},
        {"unterminated", MASTER_CONNECT_DATA, {"\x08NoEnd"}},
        {"a tab", MASTER_CONNECT_DATA, {info(8, "Tab\tName")}},
        {"markup", MASTER_CONNECT_DATA, {info(8, "<b>x</b>")}},
        {"limit 0", MASTER_CONNECT_DATA, {info(0, "No Room")}},
        {"limit 200", MASTER_CONNECT_DATA, {info(200, "Big Room")}},
        {"port 0", MASTER_CONNECT_DATA, {info(8, "Port Zero", std::string(2, '\0'))}},
        {"junk after the port", MASTER_CONNECT_DATA, {info(8, "Junk", "\x01\x02\x03")}},
    };
    std::vector<std::unique_ptr<RawLinks>> links;
    for (size_t i = 0; i < std::size(cases); i++) {
        SCOPED_TRACE(cases[i].what);
        links.push_back(std::make_unique<RawLinks>());
        std::string source = "127.0.4." + std::to_string(i + 1);
        ASSERT_EQ(links.back()->open(source.c_str(), master.udp, 1, cases[i].connectdata), 1);
        for (const std::string& m : cases[i].messages)
            links.back()->sendall(m);
    }
    // An honest server of the first form (no port: the game port), and a
    // count above its limit that is ignored.
    RawLinks old;
    ASSERT_EQ(old.open("127.0.5.1", master.udp, 1, MASTER_CONNECT_DATA), 1);
    old.sendall(info(8, "Old Form"));
    old.sendall("\x09");
    // Thousands of links from one address: a few are taken.
    RawLinks flood;
    int floodlinks = flood.open("127.0.6.1", master.udp, 1000, MASTER_CONNECT_DATA, 3000);
    EXPECT_EQ(floodlinks, MASTER_SERVERS_PER_ADDRESS);
    // Each on a game port of its own (20000 up): one address and port is one
    // server, whose newest link displaces the older.
    for (size_t i = 0; i < flood.peers.size(); i++) {
        std::string m = info(4, "Flood", {char(0x20 + i), 0x4e});
        sendreliable(flood.peers[i], m.data(), m.size());
    }
    netflush(&flood.net);
    // Everything above was sent before this link connected: once it is
    // listed, the master has read the rest.
    RawLinks last;
    ASSERT_EQ(last.open("127.0.5.2", master.udp, 1, MASTER_CONNECT_DATA), 1);
    last.sendall(info(16, "Last", std::string("\x10\x27", 2)));

    std::vector<RawLinks*> all{&old, &flood, &last};
    for (auto& l : links)
        all.push_back(l.get());
    Pumping pumping(all);
    nlohmann::json list = masterwaitlist(
        master, [](const nlohmann::json& l) { return !listedat(l, 10000).is_null(); }, 10000);
    int fromflood = 0, others = 0;
    for (const nlohmann::json& s : list) {
        if (s["name"] == "Flood") {
            fromflood++;
            EXPECT_EQ(s["address"], "127.0.6.1");
        } else {
            others++;
        }
    }
    EXPECT_EQ(fromflood, floodlinks);
    EXPECT_EQ(others, 2) << list.dump();
    nlohmann::json oldform = listedat(list, GAME_PORT);
    ASSERT_FALSE(oldform.is_null()) << list.dump();
    EXPECT_EQ(oldform["name"], "Old Form");
    EXPECT_EQ(oldform["address"], "127.0.5.1");
    EXPECT_EQ(oldform["players"], 0);
    EXPECT_EQ(listedat(list, 10000)["name"], "Last");

    // The list gzipped for a reader that takes it so is the same list.
    std::string plain, packed, encoding;
    ASSERT_EQ(masterget(master, "/servers.json", &plain), 200);
    ASSERT_EQ(masterget(master, "/servers.json", &packed, true, &encoding), 200);
    EXPECT_EQ(encoding, "gzip");
    EXPECT_LT(packed.size(), plain.size());
    std::string unpacked = gunzip(packed);
    EXPECT_EQ(nlohmann::json::parse(unpacked)["servers"].size(), nlohmann::json::parse(plain)["servers"].size());

    // The page and the list still answer; other paths are not found.
    std::string body;
    EXPECT_EQ(masterget(master, "/", &body), 200);
    EXPECT_NE(body.find("Brickfray servers"), std::string::npos);
    EXPECT_EQ(masterget(master, "/../etc/passwd", &body), 404);
}

} // namespace
