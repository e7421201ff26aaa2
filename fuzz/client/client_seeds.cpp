// Writes the seed corpus of the client fuzzer into the folder given: short
// games as the server tells them (a join, spawns, a kill, a capture and a
// win, chat, block actions and a grenade, departures, the messages of a map
// download), each a file of [length byte][message] records.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "net/messages.h"
#include "net/protocol.h"
#include "simulation/weapons.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds one seed by chaining: add and raw both return the sequence itself, so the calls read in
// the order in which the fuzzer will take the messages.
struct Sequence {
    Bytes bytes;
    // M is deduced from the encoder and from the message alike, so pairing an encoder with the
    // wrong message type does not compile.
    template <class M>
    Sequence& add(size_t (*encoder)(const M&, uint8_t*), const M& m)
    {
        uint8_t out[MESSAGE_MAX_BYTES];
        return raw(Bytes(out, out + encoder(m, out)));
    }
    Sequence& raw(const Bytes& m)
    {
        // The length has one byte, so a message must stay within 255 bytes for the record to be
        // read back whole. An empty message is a lone 0 byte.
        bytes.push_back(uint8_t(m.size()));
        bytes.insert(bytes.end(), m.begin(), m.end());
        return *this;
    }
};

// Without a name hasname stays 0, which suits the slots 0 to 3 that the fuzzer's client already
// holds.
SpawnMessage spawnof(int slot, int x, int y, const char* name = nullptr)
{
    SpawnMessage m{};
    m.slot = slot;
    m.x = x;
    m.y = y;
    m.weapon = WEAPON_SEMI;
    if (name) {
        m.hasname = 1;
        snprintf(m.name, sizeof m.name, "%s", name);
    }
    return m;
}

ChatMessage chatof(int mode, int slot, const char* text)
{
    ChatMessage m{};
    m.mode = mode;
    m.slot = slot;
    snprintf(m.text, sizeof m.text, "%s", text);
    return m;
}

ObjectiveMessage objectiveof(int code, int slot, int x = 0, int y = 0, int z = 0)
{
    ObjectiveMessage m{};
    m.code = code;
    m.slot = slot;
    m.x = x;
    m.y = y;
    m.z = z;
    return m;
}

// The folder must exist already, as fopen creates none. A file that fails is reported and the
// remaining seeds are still written.
void write(const std::string& folder, const char* name, const Sequence& s)
{
    std::string path = folder + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    if (!f || fwrite(s.bytes.data(), 1, s.bytes.size(), f) != s.bytes.size())
        fprintf(stderr, "client_seeds: cannot write %s\n", path.c_str());
    if (f)
        fclose(f);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: client_seeds FOLDER\n");
        return 2;
    }
    std::string folder = argv[1];

    // Slot 5 lies outside the four players the fuzzer starts with, so this one arrives as a new
    // player, and the later messages all refer to that slot.
    Sequence join;
    join.add(encodespawn, spawnof(5, 300, 200, "Newcomer"))
        .add(encodeposition, VectorMessage{5, {300.5f, 200.5f, 20}})
        .add(encodeorientation, VectorMessage{5, {0, 1, 0}})
        .add(encodemovekeysrelay, MoveKeysMessage{5, 1, 0, 0, 1})
        .add(encodeactionkeysrelay, ActionKeysMessage{5, 0, 1, 1, 0})
        .add(encodetoolrelay, ToolMessage{5, TOOL_BLOCK})
        .add(encodeblockcolorrelay, BlockColorMessage{5, 0x336699})
        .add(encodeweaponchange, WeaponChangeMessage{5, WEAPON_SMG});
    write(folder, "join", join);

    Sequence spawn;
    spawn.add(encodespawn, spawnof(0, 120, 250)).add(encodehealth, HealthMessage{1, 40}).add(encodespawn, spawnof(1, 400, 250));
    write(folder, "spawn", spawn);

    // The pairs cover two different slots, a second number of -1 that is no slot, and the same
    // slot twice. The spawn of slot 0, the fuzzer's local player, comes after them.
    Sequence kill;
    kill.add(encodekill, KillMessage{1, 0})
        .add(encodekill, KillMessage{0, 2})
        .add(encodekill, KillMessage{3, -1})
        .add(encodekill, KillMessage{2, 2})
        .add(encodespawn, spawnof(0, 110, 240));
    write(folder, "kill", kill);

    // The winning capture is filled in by hand, because objectiveof sets neither the win flag nor
    // the new places of intels and bases.
    ObjectiveMessage win = objectiveof(OBJ_CAPTURE, 0);
    win.win = 1;
    win.blueintel[0] = 130, win.blueintel[1] = 260;
    win.greenintel[0] = 380, win.greenintel[1] = 260;
    win.bluebase[0] = 90, win.bluebase[1] = 250;
    win.greenbase[0] = 420, win.greenbase[1] = 250;
    Sequence capture;
    capture.add(encodeobjective, objectiveof(OBJ_PICKUP, 0))
        .add(encodeobjective, objectiveof(OBJ_DROP, 0, 200, 256, 40))
        .add(encodeobjective, objectiveof(OBJ_PICKUP, 0))
        .add(encodeobjective, objectiveof(OBJ_CAPTURE, 0, 390, 256))
        .add(encodeobjective, objectiveof(OBJ_RESTOCK, 0))
        .add(encodeobjective, objectiveof(OBJ_PICKUP, 1))
        .add(encodeobjective, win);
    ObjectiveMessage height{};
    height.code = OBJ_HEIGHT;
    height.object = OBJECT_GREEN_BASE;
    height.z = 30;
    capture.add(encodeobjective, height);
    write(folder, "capture", capture);

    Sequence chat;
    chat.add(encodeserverchat, chatof(CHAT_ALL, 1, "hello"))
        .add(encodeserverchat, chatof(CHAT_TEAM, 2, "to the team"))
        .add(encodeserverchat, chatof(CHAT_SERVER, -1, "Votecast Over"));
    write(folder, "chat", chat);

    // The build comes first so that the single removal names the very cell just filled, 120, 200,
    // 30. The box removal has a negative z. Each empty record at the end still makes the fuzzer
    // simulate a frame in play, so four of them give the grenade four more frames, 4/60 of a
    // second.
    Sequence blocks;
    blocks.add(encodeblockactionrelay, BlockActionMessage{BLOCK_BUILD, 120, 200, 30, 0})
        .add(encodeblockactionrelay, BlockActionMessage{BLOCK_REMOVE_ONE, 120, 200, 30, 0})
        .add(encodeblockactionrelay, BlockActionMessage{BLOCK_REMOVE_COLUMN3, 121, 201, 40, 0})
        .add(encodeblockactionrelay, BlockActionMessage{BLOCK_REMOVE_BOX3, 130, 210, -1, 0})
        .add(encodegrenade, GrenadeMessage{1, 0.05f})
        .raw({})
        .raw({})
        .raw({})
        .raw({});
    write(folder, "blocks", blocks);

    // Departures in both forms, and the one-byte message that once made the
    // client read past it.
    Sequence left;
    // The shift binds tighter than the or, so the last message is a single byte with bit 4 set
    // beside the type.
    left.add(encodeplayerleft, PlayerLeftMessage{2}).raw({MSG_PLAYERLEFT, 3}).raw({MSG_PLAYERLEFT | 1 << 4});
    write(folder, "left", left);

    // What a joining client is sent, with rows far too short for a world
    // (a message of the corpus holds at most 255 bytes): the game state
    // then finds the map damaged.
    GameStateMessage state{3, 1, 2, 5, 1, 4, 0, 0, {0, 0, 0}, {10, 200, 30}, {5, 250, 40}, {500, 260, 41}};
    // Parentheses matter here: they make 201 bytes of 0x40, where braces would make a vector of
    // two. The type then takes the first byte and leaves 200 of map data.
    Bytes row(201, 0x40);
    row[0] = MSG_MAPDATA;
    Sequence download;
    // Rows and records come before the game state, since that is the message that loads the world.
    // When the session ends there, the fuzzer's second pass stops and the spawn is reached only by
    // its first pass, which applies every message directly.
    download.raw(row)
        .raw(Bytes(row.begin(), row.begin() + 3))
        .add(encodeplayerrecord, PlayerRecordMessage{4, 1, 1, TOOL_SPADE, 12, 0x123456, "Carrier"})
        .add(encodeweaponchange, WeaponChangeMessage{4, 7})
        .add(encodeplayerleft, PlayerLeftMessage{6})
        .add(encodegamestate, state)
        .add(encodespawn, spawnof(4, 400, 250));
    write(folder, "download", download);
    return 0;
}
