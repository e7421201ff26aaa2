// Message encodings against hand-worked bytes, round trips, and every decoder
// against truncated and malformed packets.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "net/messages.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Runs an encoder into a full-size buffer and keeps just the bytes it reported, so comparing the
// result with a byte list checks the length too. The exact-byte table and the truncation table
// both build packets through it.
template <typename M, typename Encoder>
Bytes encoded(const M& m, Encoder encode)
{
    uint8_t buffer[MESSAGE_MAX_BYTES];
    size_t n = encode(m, buffer);
    return Bytes(buffer, buffer + n);
}

struct ExactCase {
    const char* what;
    Bytes got;
    Bytes want;
};

TEST(Codec, EncodingsMatchHandWorkedBytes)
{
    // 5A 20 23 05 is the word 0x0523205A, low byte first: id 10 in bits 0-3, slot 5 in bits 4-8, x
    // 400 in bits 9-17, y in bits 18-25 and weapon 1 from bit 26. y is stored less 128, so 200
    // travels as 72.
    SpawnMessage spawn{5, 400, 200, 1, 0, ""};
    // Bit 4 says whether there is a killer. 0x1C7D has it set, with 3 in bits 5-9 and 7 in bits
    // 10-14; for killer -1 the word is 0x006D, with the bit and the killer's bits clear.
    KillMessage kill{3, 7};
    // The action takes bits 4-5, x bits 6-14, y bits 15-23 and z the last byte: 0x0A029B shifted
    // down by 6 is 10250, or 20 * 512 + 10. The slot of -1 is not sent; the build relay adds one
    // as a fifth byte.
    BlockActionMessage removeone{BLOCK_REMOVE_ONE, 10, 20, 30, -1};
    BlockActionMessage crater{BLOCK_REMOVE_BOX3, 0, 0, -1, -1};
    BlockActionMessage build{BLOCK_BUILD, 1, 2, 3, 9};
    GameStateMessage state{};
    state.bluebase[0] = 100, state.bluebase[1] = 200, state.bluebase[2] = 40;
    ObjectiveMessage pickup{OBJ_PICKUP, 4};
    ObjectiveMessage restock{OBJ_RESTOCK};
    // The code is in bits 4-6, the slot in bits 7-11, then x and y: 0x6020A9 shifted down by 12 is
    // 1538, or 3 * 512 + 2. z has its own byte at the end.
    ObjectiveMessage drop{OBJ_DROP, 1, 0, 2, 3, 4};
    ObjectiveMessage height{OBJ_HEIGHT, 0, OBJECT_GREEN_BASE, 0, 0, 60};
    // A slot of -1 marks a form that does not send one. In the move keys, forward is bit 4 and
    // right is bit 7, which with id 2 makes 0x92. The colour 0x123456 moves up four bits to make
    // room for id 7, giving 0x01234567.
    ExactCase cases[] = {
        {"remove one at 10,20,30", encoded(removeone, encodeblockaction), {0x9B, 0x02, 0x0A, 0x1E}},
        {"spawn of slot 5, weapon 1, at 400,200", encoded(spawn, encodespawn), {0x5A, 0x20, 0x23, 0x05}},
        {"kill of 3 by 7", encoded(kill, encodekill), {0x7D, 0x1C}},
        {"kill of 3 without killer", encoded(KillMessage{3, -1}, encodekill), {0x6D, 0x00}},
        {"crater above the top layer", encoded(crater, encodeblockactionrelay), {0x3B, 0x00, 0x00, 0xFF}},
        {"build carries the builder", encoded(build, encodeblockactionrelay), {0x4B, 0x00, 0x01, 0x03, 0x09}},
        {"player left", encoded(PlayerLeftMessage{6}, encodeplayerleft), {0x1C, 0x06}},
        {"damage from a player", encoded(HealthMessage{1, 55}, encodehealth), {0x14, 55}},
        {"damage from the world", encoded(HealthMessage{0, 99}, encodehealth), {0x04, 99}},
        {"intel pickup", encoded(pickup, encodeobjective), {0x19, 0x04}},
        {"restock", encoded(restock, encodeobjective), {0x49}},
        {"intel drop by 1 at 2,3,4", encoded(drop, encodeobjective), {0xA9, 0x20, 0x60, 0x00, 0x04}},
        {"green base settles at 60", encoded(height, encodeobjective), {0x09, 0xF3}},
        {"weapon change relay", encoded(WeaponChangeMessage{2, 1}, encodeweaponchange), {0x38, 0x02}},
        {"move keys forward and right", encoded(MoveKeysMessage{-1, 1, 0, 0, 1}, encodemovekeys), {0x92}},
        {"tool 4 relayed for 31", encoded(ToolMessage{31, 4}, encodetoolrelay), {0x46, 31}},
        {"block colour", encoded(BlockColorMessage{-1, 0x123456}, encodeblockcolor), {0x67, 0x45, 0x23, 0x01}},
        {"join as green with weapon 1",
         encoded(JoinMessage{1, 1, "ab"}, encodejoin),
         {0x38, 'a', 'b', 0}},
        {"chat to the team", encoded(ChatMessage{CHAT_TEAM, -1, "hi"}, encodechat), {0x2E, 'h', 'i', 0}},
        {"server text", encoded(ChatMessage{CHAT_SERVER, -1, "x"}, encodeserverchat), {0x0E, 'x', 0}},
        {"relayed chat", encoded(ChatMessage{CHAT_ALL, 3, "y"}, encodeserverchat), {0x1E, 3, 'y', 0}},
    };
    for (const ExactCase& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;

    // Four positions of three bytes each follow a four-byte head, so the blue base, third in line,
    // starts at byte 10.
    Bytes packed = encoded(state, encodegamestate);
    ASSERT_EQ(packed.size(), 16u);
    EXPECT_EQ(Bytes(packed.begin() + 10, packed.begin() + 13), (Bytes{0x64, 0x90, 0xA1}));
    // x, y and z are joined as 9, 9 and 6 bits: 100 + (200 << 9) + (40 << 18) is 0xA19064, sent
    // low byte first.
    EXPECT_EQ(packposition(100, 200, 40), 0xA19064u);
}

TEST(Codec, FieldsThatDoNotFitArriveCutOrSigned)
{
    uint8_t buffer[MESSAGE_MAX_BYTES];
    // 1030 is 1024 + 6, and the score field drops the 1024. The colour goes low byte first, so
    // 0xEF lands in byte 3 and 0xAB in byte 5; the name and its NUL come after it.
    PlayerRecordMessage record{4, 1, 1, 2, 1030, 0x00ABCDEF, "Ravav"};
    size_t n = encodeplayerrecord(record, buffer);
    ASSERT_EQ(n, 5u + 7u);
    PlayerRecordMessage back{};
    ASSERT_TRUE(decodeplayerrecord(buffer, n, &back));
    EXPECT_EQ(back.score, 6);
    EXPECT_EQ(buffer[3], 0xEF);
    EXPECT_EQ(buffer[5], 0xAB);

    // z and the colour come from a signed word: a set bit 31 reads as negative.
    BlockActionMessage action{};
    // The last byte is the top of the word, so 0xFF is sign-extended to -1; read unsigned, it
    // would be 255 instead of the layer above the top.
    uint8_t crater[] = {0x3B, 0x00, 0x00, 0xFF};
    ASSERT_TRUE(decodeblockaction(crater, 4, &action));
    EXPECT_EQ(action.z, -1);
    EXPECT_EQ(action.action, BLOCK_REMOVE_BOX3);
    BlockColorMessage color{};
    uint8_t stray[] = {0x07, 0x00, 0x00, 0xF0};
    ASSERT_TRUE(decodeblockcolor(stray, 4, &color));
    EXPECT_LT(color.color, 0);
    // and the relay gives the client's word back unchanged.
    color.slot = 2;
    // The relay is the client's four bytes plus a slot byte, so encoding the negative colour has
    // to restore the top nibble F as well.
    ASSERT_EQ(encodeblockcolorrelay(color, buffer), 5u);
    EXPECT_EQ(0, memcmp(buffer, stray, 4));

    // Texts are cut to their limits on both sides.
    std::string longname(40, 'n'), longchat(200, 'c');
    JoinMessage join{0, 0, {}};
    memcpy(join.name, longname.c_str(), NAME_MAX_CHARS);
    n = encodejoin(join, buffer);
    EXPECT_EQ(n, size_t(NAME_MAX_CHARS + 2));
    Bytes wirejoin = {0x08};
    wirejoin.insert(wirejoin.end(), longname.begin(), longname.end());
    wirejoin.push_back(0);
    JoinMessage decodedjoin{};
    ASSERT_TRUE(decodejoin(wirejoin.data(), wirejoin.size(), &decodedjoin));
    EXPECT_EQ(std::string(decodedjoin.name), longname.substr(0, NAME_MAX_CHARS));
    // Here the 200 characters are accepted and cut, unlike relayed chat, where decodeserverchat
    // refuses a text one character too long.
    Bytes wirechat = {0x1E};
    wirechat.insert(wirechat.end(), longchat.begin(), longchat.end());
    wirechat.push_back(0);
    ChatMessage chat{};
    ASSERT_TRUE(decodechat(wirechat.data(), wirechat.size(), &chat));
    EXPECT_EQ(std::string(chat.text), longchat.substr(0, CHAT_MAX_CHARS));
    // The text ends at its NUL even with bytes after it; an empty name is fine.
    uint8_t emptyname[] = {0x08, 0, 'z', 'z'};
    // decodedjoin still holds the long name from above, so the empty result also shows that the
    // decoder ends the text itself.
    ASSERT_TRUE(decodejoin(emptyname, sizeof emptyname, &decodedjoin));
    EXPECT_STREQ(decodedjoin.name, "");
}

TEST(Codec, RoundTripsKeepEveryField)
{
    uint8_t buffer[MESSAGE_MAX_BYTES];
    {
        // The numbers are the largest the fields hold: 31 in five bits, 511 in nine, 63 in six,
        // and 383 for y, which is 128 + 255. A mask one bit too narrow would show.
        SpawnMessage m{31, 511, 383, 63, 1, "Deuce"}, back{};
        size_t n = encodespawn(m, buffer);
        EXPECT_EQ(n, 4u + 6u);
        ASSERT_TRUE(decodespawn(buffer, n, &back));
        EXPECT_EQ(std::tie(back.slot, back.x, back.y, back.weapon, back.hasname), std::tie(m.slot, m.x, m.y, m.weapon, m.hasname));
        EXPECT_STREQ(back.name, "Deuce");
    }
    {
        // Blue spawns at x 127 and Green at 384 sit on either side of bit 17.
        SpawnMessage blue{0, 127, 128, 0, 0, ""}, green{0, 384, 128, 0, 0, ""};
        // x starts at bit 9, so its top bit, worth 256, lands on bit 17, which is bit 1 of the
        // third byte. 127 leaves it clear and 384 sets it.
        encodespawn(blue, buffer);
        EXPECT_EQ(buffer[2] & 2, 0);
        encodespawn(green, buffer);
        EXPECT_EQ(buffer[2] & 2, 2);
    }
    {
        GameStateMessage m{};
        // A carried intel sends no position: its place holds the carrier's slot, here 30 in byte
        // 4, then two zero bytes. The position in the message is zero as well, because the whole
        // structs are compared afterwards.
        m = {17, 3, 63, 10, 1, 30, 0, 0, {0, 0, 0}, {511, 510, 63}, {5, 6, 7}, {508, 300, 12}};
        GameStateMessage back{};
        ASSERT_EQ(encodegamestate(m, buffer), 16u);
        EXPECT_EQ(buffer[4], 30);
        EXPECT_EQ(buffer[5] | buffer[6], 0);
        ASSERT_TRUE(decodegamestate(buffer, 16, &back));
        EXPECT_EQ(0, memcmp(&m, &back, sizeof m));
    }
    {
        // With the win flag set the packet carries four x, y pairs in ten bytes; the plain capture
        // below carries one pair in four. Members a form leaves out are zero here, because memcmp
        // compares them too.
        ObjectiveMessage m{OBJ_CAPTURE, 9, 0, 0, 0, 0, 1, {127, 383}, {384, 128}, {0, 255}, {511, 300}}, back{};
        ASSERT_EQ(encodeobjective(m, buffer), 10u);
        ASSERT_TRUE(decodeobjective(buffer, 10, &back));
        EXPECT_EQ(0, memcmp(&m, &back, sizeof m));
        ObjectiveMessage plain{OBJ_CAPTURE, 8, 0, 511, 300, 0, 0}, plainback{};
        ASSERT_EQ(encodeobjective(plain, buffer), 4u);
        ASSERT_TRUE(decodeobjective(buffer, 4, &plainback));
        EXPECT_EQ(0, memcmp(&plain, &plainback, sizeof plain));
    }
    {
        // The position relay is an id byte, a slot byte and three 4-byte floats, 14 in all. The
        // client's orientation has no slot byte and takes 13.
        VectorMessage m{12, {1.5f, -2.25f, 63.0f}}, back{};
        ASSERT_EQ(encodeposition(m, buffer), 14u);
        ASSERT_TRUE(decodeposition(buffer, 14, &back));
        EXPECT_EQ(0, memcmp(&m, &back, sizeof m));
        ASSERT_EQ(encodeclientorientation(m, buffer), 13u);
        ASSERT_TRUE(decodeclientorientation(buffer, 13, &back));
        EXPECT_EQ(back.v[1], -2.25f);
    }
}

// Every decoder, handed a valid packet cut short by any number of bytes, refuses
// it without reading past the end (each cut is its own exact-size allocation).
// A client's name or chat line may end with the packet instead of a NUL: those
// cuts are read as a shorter text once the first text byte is there.
struct TruncationCase {
    const char* what;
    Bytes packet;
    int (*decode)(const uint8_t*, size_t);
    // The shortest cut that is accepted, or 0 when no cut may be. The join for Ravav has 7 bytes
    // and a limit of 2: cuts to 0 and 1 fail, cuts to 2 through 6 give a shorter name.
    size_t textendsfrom = 0;
};

// The decoder is a template argument, so each instance is an ordinary function whose address fits
// the tables whatever its message type. The decoded message is dropped and just the verdict
// returned.
template <typename M, int (*Decode)(const uint8_t*, size_t, M*)>
int decodeinto(const uint8_t* bytes, size_t length)
{
    M m;
    return Decode(bytes, length, &m);
}

TEST(Codec, EveryDecoderRefusesTruncatedPackets)
{
    VectorMessage vector{1, {1, 2, 3}};
    ObjectiveMessage win{OBJ_CAPTURE, 1, 0, 0, 0, 0, 1, {1, 200}, {400, 200}, {2, 200}, {401, 200}};
    ObjectiveMessage drop{OBJ_DROP, 1, 0, 5, 6, 7};
    ObjectiveMessage capture{OBJ_CAPTURE, 1, 0, 5, 6};
    GameStateMessage state{};
    state.greencarried = 1, state.greencarrier = 3;
    // Packets come from the encoders, so they are valid before they are cut. Objectives have an
    // entry for each form, because the code and the win flag decide how many bytes the decoder
    // must insist on.
    TruncationCase cases[] = {
        {"client position", encoded(vector, encodeclientposition), decodeinto<VectorMessage, decodeclientposition>},
        {"client orientation", encoded(vector, encodeclientorientation), decodeinto<VectorMessage, decodeclientorientation>},
        {"move keys", encoded(MoveKeysMessage{}, encodemovekeys), decodeinto<MoveKeysMessage, decodemovekeys>},
        {"action keys", encoded(ActionKeysMessage{}, encodeactionkeys), decodeinto<ActionKeysMessage, decodeactionkeys>},
        {"hit", encoded(HitMessage{2, 5}, encodehit), decodeinto<HitMessage, decodehit>},
        {"client grenade", encoded(GrenadeMessage{-1, 2.5f}, encodeclientgrenade), decodeinto<GrenadeMessage, decodeclientgrenade>},
        {"tool", encoded(ToolMessage{-1, 2}, encodetool), decodeinto<ToolMessage, decodetool>},
        {"block colour", encoded(BlockColorMessage{-1, 5}, encodeblockcolor), decodeinto<BlockColorMessage, decodeblockcolor>},
        {"join", encoded(JoinMessage{0, 1, "Ravav"}, encodejoin), decodeinto<JoinMessage, decodejoin>, 2},
        {"setup change", encoded(SetupChangeMessage{1, 1}, encodesetupchange), decodeinto<SetupChangeMessage, decodesetupchange>},
        {"block action", encoded(BlockActionMessage{1, 1, 2, 3, -1}, encodeblockaction), decodeinto<BlockActionMessage, decodeblockaction>},
        {"chat", encoded(ChatMessage{CHAT_ALL, -1, "hello"}, encodechat), decodeinto<ChatMessage, decodechat>, 2},
        {"position", encoded(vector, encodeposition), decodeinto<VectorMessage, decodeposition>},
        {"orientation", encoded(vector, encodeorientation), decodeinto<VectorMessage, decodeorientation>},
        {"move keys relay", encoded(MoveKeysMessage{4}, encodemovekeysrelay), decodeinto<MoveKeysMessage, decodemovekeysrelay>},
        {"action keys relay", encoded(ActionKeysMessage{4}, encodeactionkeysrelay), decodeinto<ActionKeysMessage, decodeactionkeysrelay>},
        {"tool relay", encoded(ToolMessage{4, 1}, encodetoolrelay), decodeinto<ToolMessage, decodetoolrelay>},
        {"health", encoded(HealthMessage{1, 50}, encodehealth), decodeinto<HealthMessage, decodehealth>},
        {"grenade", encoded(GrenadeMessage{3, 1.0f}, encodegrenade), decodeinto<GrenadeMessage, decodegrenade>},
        {"block colour relay", encoded(BlockColorMessage{3, 7}, encodeblockcolorrelay), decodeinto<BlockColorMessage, decodeblockcolorrelay>},
        {"weapon change", encoded(WeaponChangeMessage{3, 1}, encodeweaponchange), decodeinto<WeaponChangeMessage, decodeweaponchange>},
        {"player record", encoded(PlayerRecordMessage{3, 1, 1, 3, 2, 0x7F7F7F, "abc"}, encodeplayerrecord), decodeinto<PlayerRecordMessage, decodeplayerrecord>},
        {"objective height", encoded(ObjectiveMessage{OBJ_HEIGHT, 0, 1, 0, 0, 9}, encodeobjective), decodeinto<ObjectiveMessage, decodeobjective>},
        {"objective pickup", encoded(ObjectiveMessage{OBJ_PICKUP, 3}, encodeobjective), decodeinto<ObjectiveMessage, decodeobjective>},
        {"objective drop", encoded(drop, encodeobjective), decodeinto<ObjectiveMessage, decodeobjective>},
        {"objective capture", encoded(capture, encodeobjective), decodeinto<ObjectiveMessage, decodeobjective>},
        {"objective capture, win", encoded(win, encodeobjective), decodeinto<ObjectiveMessage, decodeobjective>},
        {"objective restock", encoded(ObjectiveMessage{OBJ_RESTOCK}, encodeobjective), decodeinto<ObjectiveMessage, decodeobjective>},
        {"spawn", encoded(SpawnMessage{1, 2, 200, 1, 0, ""}, encodespawn), decodeinto<SpawnMessage, decodespawn>},
        {"block action relay, build", encoded(BlockActionMessage{0, 1, 2, 3, 4}, encodeblockactionrelay), decodeinto<BlockActionMessage, decodeblockactionrelay>},
        {"game state", encoded(state, encodegamestate), decodeinto<GameStateMessage, decodegamestate>},
        {"player left", encoded(PlayerLeftMessage{2}, encodeplayerleft), decodeinto<PlayerLeftMessage, decodeplayerleft>},
        {"kill", encoded(KillMessage{2, 1}, encodekill), decodeinto<KillMessage, decodekill>},
        {"server text", encoded(ChatMessage{CHAT_SERVER, -1, "Votecast Over"}, encodeserverchat), decodeinto<ChatMessage, decodeserverchat>},
        {"relayed chat", encoded(ChatMessage{CHAT_TEAM, 7, "go"}, encodeserverchat), decodeinto<ChatMessage, decodeserverchat>},
    };
    for (const TruncationCase& c : cases) {
        // The whole packet has to pass first, or a decoder that refused everything would satisfy
        // the loop below.
        EXPECT_TRUE(c.decode(c.packet.data(), c.packet.size())) << c.what << " at full length";
        for (size_t length = 0; length < c.packet.size(); length++) {
            // A first spawn with its name cut off entirely reads as a later spawn.
            if (c.decode == decodeinto<SpawnMessage, decodespawn> && length == 4)
                continue;
            // A separate copy ends at the cut, where a memory checker can catch a read past it; in
            // the original packet the following bytes would still be readable.
            Bytes cut(c.packet.begin(), c.packet.begin() + long(length));
            cut.shrink_to_fit();
            bool textends = c.textendsfrom && length >= c.textendsfrom;
            // An empty packet is passed as a null pointer, so the decoder has to test the length
            // before it reads the first byte.
            EXPECT_EQ(c.decode(length ? cut.data() : nullptr, length), textends ? 1 : 0) << c.what << " cut to " << length;
        }
    }
}

TEST(Codec, DecodersRefuseMissingNulAndSlotsAbove31)
{
    // Hand-written packets, mostly with one bad value in an otherwise valid message. Slots run
    // from 0 to 31 even where a whole byte carries them, so 32 is the first refused. Game state
    // and player left share id 12 and are told apart by bit 4: 0x0C starts the first, 0x1C the
    // second.
    struct Case {
        const char* what;
        Bytes packet;
        int (*decode)(const uint8_t*, size_t);
    } cases[] = {
        {"first spawn without NUL", {0x5A, 0x20, 0x23, 0x05, 'x'}, decodeinto<SpawnMessage, decodespawn>},
        {"record without NUL", {0x08, 0, 0, 0, 0, 0, 'a'}, decodeinto<PlayerRecordMessage, decodeplayerrecord>},
        {"server text without NUL", {0x0E, 'a', 'b'}, decodeinto<ChatMessage, decodeserverchat>},
        {"server text with a byte after its NUL", {0x0E, 'a', 0, 'b'}, decodeinto<ChatMessage, decodeserverchat>},
        {"first spawn with a byte after the name", {0x5A, 0x20, 0x23, 0x05, 'x', 0, 'y'},
         decodeinto<SpawnMessage, decodespawn>},
        {"record with a byte after the name", {0x08, 0, 0, 0, 0, 0, 'a', 0, 0},
         decodeinto<PlayerRecordMessage, decodeplayerrecord>},
        {"relayed chat of 96 characters", [] {
             // One character over the limit, with a good mode, slot and NUL, so the length alone
             // causes the refusal.
             Bytes m = {0x1E, 3};
             m.insert(m.end(), CHAT_MAX_CHARS + 1, 'c');
             m.push_back(0);
             return m;
         }(),
         decodeinto<ChatMessage, decodeserverchat>},
        {"hit on slot 32", {0x14, 32}, decodeinto<HitMessage, decodehit>},
        {"position of slot 32", Bytes{0x00, 32, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, decodeinto<VectorMessage, decodeposition>},
        {"tool relay for slot 200", {0x16, 200}, decodeinto<ToolMessage, decodetoolrelay>},
        {"grenade of slot 32", {0x05, 32, 0, 0, 0, 0}, decodeinto<GrenadeMessage, decodegrenade>},
        {"colour relay for slot 40", {0x07, 0, 0, 0, 40}, decodeinto<BlockColorMessage, decodeblockcolorrelay>},
        {"weapon change of slot 33", {0x18, 33}, decodeinto<WeaponChangeMessage, decodeweaponchange>},
        {"build by slot 255", {0x0B, 0, 0, 0, 255}, decodeinto<BlockActionMessage, decodeblockactionrelay>},
        {"pickup by slot 32", {0x19, 32}, decodeinto<ObjectiveMessage, decodeobjective>},
        {"unknown objective code", {0x59, 0}, decodeinto<ObjectiveMessage, decodeobjective>},
        {"player left slot 32", {0x1C, 32}, decodeinto<PlayerLeftMessage, decodeplayerleft>},
        {"chat relay from slot 99", {0x1E, 99, 'a', 0}, decodeinto<ChatMessage, decodeserverchat>},
        {"green carrier 32",
         {0x0C, 0, 0, 0x40, 32, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         decodeinto<GameStateMessage, decodegamestate>},
        {"game state with bit 4 set", Bytes(16, 0x1C), decodeinto<GameStateMessage, decodegamestate>},
        {"player left without bit 4", {0x0C, 1}, decodeinto<PlayerLeftMessage, decodeplayerleft>},
        {"wrong id", {0x03, 1}, decodeinto<HitMessage, decodehit>},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(c.decode(c.packet.data(), c.packet.size())) << c.what;

    // The server reads a name or a chat line up to its NUL or the end of the
    // packet, never beyond.
    uint8_t join[] = {0x08, 'a', 'b'};
    JoinMessage j{};
    ASSERT_TRUE(decodejoin(join, sizeof join, &j));
    EXPECT_STREQ(j.name, "ab");
    uint8_t chat[] = {0x1E, 'a'};
    ChatMessage c{};
    ASSERT_TRUE(decodechat(chat, sizeof chat, &c));
    EXPECT_STREQ(c.text, "a");
    EXPECT_EQ(c.mode, CHAT_ALL);
    // The id byte alone is refused: an empty name needs its NUL, as in the packet starting 0x08, 0
    // that was accepted earlier.
    uint8_t empty[] = {0x08};
    EXPECT_FALSE(decodejoin(empty, sizeof empty, &j));
}

} // namespace
