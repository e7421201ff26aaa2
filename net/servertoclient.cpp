// The messages the server sends to clients: their descriptions, and the
// encoders and decoders made from them.
#include "net/messagefields.h"
#include "net/wire.h"

#include <array>
#include <iterator>

using namespace fields;

namespace toclient {

namespace position {
using R = VectorMessage;
// Three 4-byte numbers from byte 2 on end at byte 14, the length given in the form.
constexpr FieldLayout f[] = {slot(1, AT(slot)), real(2, AT(v[0])), real(6, AT(v[1])), real(10, AT(v[2]))};
constexpr FormLayout forms[] = {form("a player's position", 0x0F, MSG_POSITION, 14, f)};
} // namespace position

namespace orientation {
// Shares position's field table, as both messages use VectorMessage; a change to that table
// changes this message too. Only the id in byte 0 tells the two apart.
constexpr FormLayout forms[] = {form("a player's look direction", 0x0F, MSG_ORIENTATION, 14, position::f)};
} // namespace orientation

// The one-byte client messages come back as [the client's byte 0][slot].
namespace movekeys {
using R = MoveKeysMessage;
// The four keys take the bits of byte 0 above the id. Forward and left for slot 3 give 2 | 16 |
// 64, so the packet is 0x52 0x03.
constexpr FieldLayout f[] = {head(4, 1, AT(forward)), head(5, 1, AT(back)), head(6, 1, AT(left)), head(7, 1, AT(right)),
                           slot(1, AT(slot))};
constexpr FormLayout forms[] = {form("a player's movement keys", 0x0F, MSG_MOVEKEYS, 2, f)};
} // namespace movekeys

namespace actionkeys {
using R = ActionKeysMessage;
// Same shape as the movement keys with other meanings for bits 4 to 7, so the id alone decides how
// they are read.
constexpr FieldLayout f[] = {head(4, 1, AT(usetool)), head(5, 1, AT(jump)), head(6, 1, AT(crouch)), head(7, 1, AT(walk)),
                           slot(1, AT(slot))};
constexpr FormLayout forms[] = {form("a player's action keys", 0x0F, MSG_ACTIONKEYS, 2, f)};
} // namespace actionkeys

namespace tool {
using R = ToolMessage;
// The tool fills the upper half of byte 0, which leaves room for 0 to 15: tool 2 gives 6 | 2 << 4
// = 0x26.
constexpr FieldLayout f[] = {head(4, 4, AT(tool)), slot(1, AT(slot))};
constexpr FormLayout forms[] = {form("a player's tool", 0x0F, MSG_TOOL, 2, f)};
} // namespace tool

namespace health {
using R = HealthMessage;
// No slot travels, since the message is about the receiver's own health. Id 4 is also MSG_HIT in
// the other direction, so a packet can be read only by knowing who sent it.
constexpr FieldLayout f[] = {head(4, 4, AT(fromplayer)), bits(1, 1, 0, 8, AT(health))};
constexpr FormLayout forms[] = {form("own health", 0x0F, MSG_HEALTH, 2, f)};
} // namespace health

namespace grenade {
using R = GrenadeMessage;
// The fuse starts at byte 2, right behind the slot, and its four bytes complete the length of 6.
constexpr FieldLayout f[] = {slot(1, AT(slot)), real(2, AT(fuse))};
constexpr FormLayout forms[] = {form("a player's grenade", 0x0F, MSG_GRENADE, 6, f)};
} // namespace grenade

namespace blockcolor {
using R = BlockColorMessage;
// The whole signed word goes back, so the client's word returns bit for bit.
constexpr FieldLayout f[] = {signedtop(4, 28, AT(color)), slot(4, AT(slot))};
// Id and colour fill the first four bytes, 4 + 28 bits, so the slot comes last here and not in
// byte 1 as in the other relays.
constexpr FormLayout forms[] = {form("a player's block colour", 0x0F, MSG_BLOCKCOLOR, 5, f)};
} // namespace blockcolor

namespace weaponchange {
using R = WeaponChangeMessage;
// The weapon starts at bit 5 because bit 4 is the mark of a weapon change.
constexpr FieldLayout f[] = {head(5, 3, AT(weapon)), slot(1, AT(slot))};
// The first byte does not settle which MSG_PLAYERSETUP this is: in a player record bit 4 is the
// lowest bit of the slot, so a record for slot 1 also has 0x18 in its low five bits. The lengths
// differ, 2 here against at least 6 there.
constexpr FormLayout forms[] = {form("weapon change", 0x1F, MSG_PLAYERSETUP | 1 << 4, 2, f)};
} // namespace weaponchange

namespace playerrecord {
using R = PlayerRecordMessage;
// The first three bytes are full: id 0 to 3, slot 4 to 8, team 9, weapon 10, tool 11 to 13, score
// 14 to 23. Widening one field means moving the others. The score has ten bits, so 1023 is the
// largest that fits. The colour takes bytes 3 to 5 and the name the rest.
constexpr FieldLayout f[] = {bits(0, 3, 4, 5, AT(slot)),   bits(0, 3, 9, 1, AT(team)),
                           bits(0, 3, 10, 1, AT(weapon)), bits(0, 3, 11, 3, AT(tool)),
                           bits(0, 3, 14, 10, AT(score)), bits(3, 3, 0, 24, AT(buildcolor)),
                           text(6, NAME_MAX_CHARS, AT(name))};
constexpr FormLayout forms[] = {form("player record", 0x0F, MSG_PLAYERSETUP, 6, f, ALWAYS, ALWAYS, TEXT_EXACT)};
} // namespace playerrecord

namespace objective {
using R = ObjectiveMessage;
// Two bits are enough for the four values of ObjectiveObject, and six for a z up to 63. The green
// base at z 40 gives 3 | 40 << 2 = 0xA3. The code is not a field of its own in any of these
// tables: the form's byte 0 implies it, and the set entry puts it in the record.
constexpr FieldLayout height[] = {bits(1, 1, 0, 2, AT(object)), bits(1, 1, 2, 6, AT(z)), set(AT(code), OBJ_HEIGHT)};
constexpr FieldLayout pickup[] = {slot(1, AT(slot)), set(AT(code), OBJ_PICKUP)};
// Slot, x and y end at bit 29 of the first word, which leaves too little room for z, hence the
// fifth byte.
constexpr FieldLayout drop[] = {bits(0, 4, 7, 5, AT(slot)), bits(0, 4, 12, 9, AT(x)), bits(0, 4, 21, 9, AT(y)),
                              bits(4, 1, 0, 8, AT(z)), set(AT(code), OBJ_DROP)};
// x and y sit one bit higher than in a drop, because bit 12 tells a plain capture from a winning
// one.
constexpr FieldLayout capture[] = {bits(0, 4, 7, 5, AT(slot)), bits(0, 4, 13, 9, AT(x)), bits(0, 4, 22, 9, AT(y)),
                                 set(AT(code), OBJ_CAPTURE)};
// Every new spot lies in its team's half (Blue x 0..127, Green x 384..511,
// y 128..383): only the offsets within the half travel.
constexpr FieldLayout win[] = {
    bits(0, 4, 7, 5, AT(slot)),
    bits(0, 4, 13, 7, AT(blueintel[0])),
    bits(0, 4, 20, 8, AT(blueintel[1]), 128),
    bits(4, 4, 0, 7, AT(greenintel[0]), 384),
    bits(4, 4, 7, 8, AT(greenintel[1]), 128),
    bits(4, 4, 15, 7, AT(bluebase[0])),
    bits(4, 4, 22, 8, AT(bluebase[1]), 128),
    bits(8, 2, 0, 7, AT(greenbase[0]), 384),
    bits(8, 2, 7, 8, AT(greenbase[1]), 128),
    set(AT(code), OBJ_CAPTURE),
    set(AT(win), 1),
};
constexpr FieldLayout restock[] = {set(AT(code), OBJ_RESTOCK)};
// Mask 0x7F compares the id and the sub-code. The two captures share both, so their mask 0x107F
// adds bit 12: 0x0039 is a plain capture and 0x1039 a winning one. The restock form puts no
// condition on the record and would fit any of them, so it belongs after the forms that do.
constexpr FormLayout forms[] = {
    form("intel or base height", 0x7F, MSG_OBJECTIVE | OBJ_HEIGHT << 4, 2, height, equal(AT(code), OBJ_HEIGHT)),
    form("intel picked up", 0x7F, MSG_OBJECTIVE | OBJ_PICKUP << 4, 2, pickup, equal(AT(code), OBJ_PICKUP)),
    form("intel dropped", 0x7F, MSG_OBJECTIVE | OBJ_DROP << 4, 5, drop, equal(AT(code), OBJ_DROP)),
    form("intel captured", 0x107F, MSG_OBJECTIVE | OBJ_CAPTURE << 4, 4, capture, equal(AT(code), OBJ_CAPTURE),
         equal(AT(win), 0)),
    form("winning capture", 0x107F, MSG_OBJECTIVE | OBJ_CAPTURE << 4 | 1 << 12, 10, win,
         equal(AT(code), OBJ_CAPTURE)),
    form("restock", 0x7F, MSG_OBJECTIVE | OBJ_RESTOCK << 4, 1, restock),
};
} // namespace objective

namespace spawn {
using R = SpawnMessage;
// The 32 bits are full: id, slot 4 to 8, x 9 to 17, y 18 to 25, weapon 26 to 31. Eight bits do for
// y because it is sent less 128: 200 travels as 72, and only 128 to 383 can be expressed.
constexpr FieldLayout later[] = {bits(0, 4, 4, 5, AT(slot)), bits(0, 4, 9, 9, AT(x)), bits(0, 4, 18, 8, AT(y), 128),
                               bits(0, 4, 26, 6, AT(weapon))};
// Repeats the word of the table above and adds the name from byte 4 on, so a change to one word
// must be made in both.
constexpr FieldLayout first[] = {bits(0, 4, 4, 5, AT(slot)),      bits(0, 4, 9, 9, AT(x)),
                               bits(0, 4, 18, 8, AT(y), 128),   bits(0, 4, 26, 6, AT(weapon)),
                               set(AT(hasname), 1),             text(4, NAME_MAX_CHARS, AT(name))};
// Both forms have the same mask and id, so nothing in the first word tells them apart; what
// differs on the wire is the name after it.
constexpr FormLayout forms[] = {
    form("spawn", 0x0F, MSG_SPAWN, 4, later, equal(AT(hasname), 0)),
    form("first spawn after joining", 0x0F, MSG_SPAWN, 4, first, ALWAYS, ALWAYS, TEXT_EXACT),
};
} // namespace spawn

namespace blockaction {
using R = BlockActionMessage;
// z has the top byte of the word to itself and is signed, so -1 travels as 0xFF. The builder's
// slot makes the fifth byte.
constexpr FieldLayout build[] = {bits(0, 4, 4, 2, AT(action)), bits(0, 4, 6, 9, AT(x)), bits(0, 4, 15, 9, AT(y)),
                               signedtop(24, 8, AT(z)), slot(4, AT(builder))};
// One table serves the three removals, because the action is read from bits 4 and 5, the same bits
// their forms compare under mask 0x3F. A column of three has 11 | 2 << 4 = 0x2B there. No builder
// is sent, so the record gets -1.
constexpr FieldLayout removal[] = {bits(0, 4, 4, 2, AT(action)), bits(0, 4, 6, 9, AT(x)), bits(0, 4, 15, 9, AT(y)),
                                 signedtop(24, 8, AT(z)), set(AT(builder), -1)};
// z of a crater is the explosion's voxel as a signed byte: -1 above the top layer.
constexpr FormLayout forms[] = {
    form("build", 0x3F, MSG_BLOCKACTION | BLOCK_BUILD << 4, 5, build, equal(AT(action), BLOCK_BUILD)),
    form("remove one voxel", 0x3F, MSG_BLOCKACTION | BLOCK_REMOVE_ONE << 4, 4, removal,
         equal(AT(action), BLOCK_REMOVE_ONE)),
    form("remove a column of three", 0x3F, MSG_BLOCKACTION | BLOCK_REMOVE_COLUMN3 << 4, 4, removal,
         equal(AT(action), BLOCK_REMOVE_COLUMN3)),
    form("grenade crater", 0x3F, MSG_BLOCKACTION | BLOCK_REMOVE_BOX3 << 4, 4, removal),
};
} // namespace blockaction

namespace gamestate {
using R = GameStateMessage;
// A carried intel travels as its carrier's slot with the rest of its
// position bytes zero.
constexpr FieldLayout f[] = {
    bits(0, 4, 5, 5, AT(ownslot)),
    bits(0, 4, 10, 6, AT(bluescore)),
    bits(0, 4, 16, 6, AT(greenscore)),
    bits(0, 4, 22, 6, AT(caplimit)),
    bits(0, 4, 30, 1, AT(greencarried)),
    bits(0, 4, 31, 1, AT(bluecarried)),
    slot(4, AT(greencarrier), equal(AT(greencarried), 1)),
    bits(4, 3, 0, 9, AT(greenintel[0]), 0, equal(AT(greencarried), 0)),
    bits(4, 3, 9, 9, AT(greenintel[1]), 0, equal(AT(greencarried), 0)),
    bits(4, 3, 18, 6, AT(greenintel[2]), 0, equal(AT(greencarried), 0)),
    slot(7, AT(bluecarrier), equal(AT(bluecarried), 1)),
    bits(7, 3, 0, 9, AT(blueintel[0]), 0, equal(AT(bluecarried), 0)),
    bits(7, 3, 9, 9, AT(blueintel[1]), 0, equal(AT(bluecarried), 0)),
    bits(7, 3, 18, 6, AT(blueintel[2]), 0, equal(AT(bluecarried), 0)),
    bits(10, 3, 0, 9, AT(bluebase[0])),
    bits(10, 3, 9, 9, AT(bluebase[1])),
    bits(10, 3, 18, 6, AT(bluebase[2])),
    bits(13, 3, 0, 9, AT(greenbase[0])),
    bits(13, 3, 9, 9, AT(greenbase[1])),
    bits(13, 3, 18, 6, AT(greenbase[2])),
};
// A spectator's game state names no slot of its own (ownslot -1): the same
// fields with the slot left out and one byte more, zero, so that it is never
// taken for a player's. Only a spectator's connection gets it.
constexpr auto watching = [] {
    std::array<FieldLayout, std::size(f)> w{};
    // Takes the place of f's first entry, so ownslot must stay first in f; with another field
    // there, that field would be lost and the slot would be copied by the loop.
    w[0] = set(AT(ownslot), -1);
    // The remaining entries are taken from f as they are, so a change to a score, intel or base
    // field reaches both kinds of game state.
    for (size_t i = 1; i < std::size(f); i++)
        w[i] = f[i];
    return w;
}();
// Mask and id are equal in both forms, which leaves the lengths 17 and 16 to tell them apart. A
// record with ownslot -1 takes the first; the second has no condition and so must stay behind it,
// as -1 does not fit its five slot bits. The first form is spelled out because its fields are in a
// std::array.
constexpr FormLayout forms[] = {
    {"spectator's game state", 0x1F, MSG_GAMESTATE, 17, TEXT_NUL, {equal(AT(ownslot), -1), ALWAYS}, watching.data(),
     uint8_t(watching.size())},
    form("game state", 0x1F, MSG_GAMESTATE, 16, f),
};
} // namespace gamestate

namespace playerleft {
using R = PlayerLeftMessage;
constexpr FieldLayout f[] = {slot(1, AT(slot))};
// Bit 4 separates this from a game state, which has the same id: byte 0 is 0x1C here and has 0x0C
// in its low five bits there. That is why the fields of a game state start at bit 5.
constexpr FormLayout forms[] = {form("player left", 0x1F, MSG_PLAYERLEFT | 1 << 4, 2, f)};
} // namespace playerleft

namespace kill {
using R = KillMessage;
// Victim 3 killed by 9 gives 13 | 1 << 4 | 3 << 5 | 9 << 10 = 0x247D; the top bit is unused.
constexpr FieldLayout named[] = {bits(0, 2, 5, 5, AT(victim)), bits(0, 2, 10, 5, AT(killer))};
// A killer of -1 cannot be held in five bits, so it is left out and bit 4 stays clear to say so.
constexpr FieldLayout unnamed[] = {bits(0, 2, 5, 5, AT(victim)), set(AT(killer), -1)};
constexpr FormLayout forms[] = {
    form("kill by a player", 0x1F, MSG_KILL | 1 << 4, 2, named, atleast(AT(killer), 0)),
    form("death without a killer", 0x1F, MSG_KILL, 2, unnamed),
};
} // namespace kill

namespace chat {
using R = ChatMessage;
// There is no speaker, so the text starts right at byte 1 and the record's slot becomes -1.
constexpr FieldLayout servertext[] = {set(AT(slot), -1), text(1, CHAT_MAX_CHARS, AT(text))};
constexpr FieldLayout relayed[] = {head(4, 4, AT(mode)), slot(1, AT(slot)), text(2, CHAT_MAX_CHARS, AT(text))};
// The relayed form compares the id alone and so also fits a byte 0 of 0x0E, the server text's. The
// narrower form with mask 0xFF therefore has to come first.
constexpr FormLayout forms[] = {
    form("server text", 0xFF, MSG_CHAT | CHAT_SERVER << 4, 1, servertext, equal(AT(mode), CHAT_SERVER), ALWAYS,
         TEXT_EXACT),
    form("relayed chat line", 0x0F, MSG_CHAT, 2, relayed, ALWAYS, ALWAYS, TEXT_EXACT),
};
} // namespace chat

// Each layout ties a record type, a name, a direction and an id to the forms above. Position and
// orientation use the same record type, so passing the wrong one of the two would still compile.
constexpr MessageLayout POSITION = message<VectorMessage>("MSG_POSITION", TO_CLIENT, MSG_POSITION, position::forms);
constexpr MessageLayout ORIENTATION =
    message<VectorMessage>("MSG_ORIENTATION", TO_CLIENT, MSG_ORIENTATION, orientation::forms);
constexpr MessageLayout MOVEKEYS = message<MoveKeysMessage>("MSG_MOVEKEYS", TO_CLIENT, MSG_MOVEKEYS, movekeys::forms);
constexpr MessageLayout ACTIONKEYS =
    message<ActionKeysMessage>("MSG_ACTIONKEYS", TO_CLIENT, MSG_ACTIONKEYS, actionkeys::forms);
constexpr MessageLayout TOOL = message<ToolMessage>("MSG_TOOL", TO_CLIENT, MSG_TOOL, tool::forms);
constexpr MessageLayout HEALTH = message<HealthMessage>("MSG_HEALTH", TO_CLIENT, MSG_HEALTH, health::forms);
constexpr MessageLayout GRENADE = message<GrenadeMessage>("MSG_GRENADE", TO_CLIENT, MSG_GRENADE, grenade::forms);
constexpr MessageLayout BLOCKCOLOR =
    message<BlockColorMessage>("MSG_BLOCKCOLOR", TO_CLIENT, MSG_BLOCKCOLOR, blockcolor::forms);
// This layout and the next have the same id; they are separate because their record types differ.
constexpr MessageLayout WEAPONCHANGE =
    message<WeaponChangeMessage>("MSG_PLAYERSETUP weapon change", TO_CLIENT, MSG_PLAYERSETUP, weaponchange::forms);
constexpr MessageLayout PLAYERRECORD =
    message<PlayerRecordMessage>("MSG_PLAYERSETUP record", TO_CLIENT, MSG_PLAYERSETUP, playerrecord::forms);
constexpr MessageLayout OBJECTIVE = message<ObjectiveMessage>("MSG_OBJECTIVE", TO_CLIENT, MSG_OBJECTIVE, objective::forms);
constexpr MessageLayout SPAWN = message<SpawnMessage>("MSG_SPAWN", TO_CLIENT, MSG_SPAWN, spawn::forms);
constexpr MessageLayout BLOCKACTION =
    message<BlockActionMessage>("MSG_BLOCKACTION", TO_CLIENT, MSG_BLOCKACTION, blockaction::forms);
constexpr MessageLayout GAMESTATE = message<GameStateMessage>("MSG_GAMESTATE", TO_CLIENT, MSG_GAMESTATE, gamestate::forms);
constexpr MessageLayout PLAYERLEFT =
    message<PlayerLeftMessage>("MSG_PLAYERLEFT", TO_CLIENT, MSG_PLAYERLEFT, playerleft::forms);
constexpr MessageLayout KILL = message<KillMessage>("MSG_KILL", TO_CLIENT, MSG_KILL, kill::forms);
constexpr MessageLayout CHAT = message<ChatMessage>("MSG_CHAT", TO_CLIENT, MSG_CHAT, chat::forms);

} // namespace toclient

// A const array at namespace scope is local to its source file unless declared extern, hence the
// keyword on a definition. A new layout must be added here as well as to the codec lines below,
// since neither list is made from the other.
extern const MessageLayout* const TO_CLIENT_LAYOUTS[] = {
    &toclient::POSITION,     &toclient::ORIENTATION,  &toclient::MOVEKEYS,   &toclient::ACTIONKEYS,
    &toclient::TOOL,         &toclient::HEALTH,       &toclient::GRENADE,    &toclient::BLOCKCOLOR,
    &toclient::WEAPONCHANGE, &toclient::PLAYERRECORD, &toclient::OBJECTIVE,  &toclient::SPAWN,
    &toclient::BLOCKACTION,  &toclient::GAMESTATE,    &toclient::PLAYERLEFT, &toclient::KILL,
    &toclient::CHAT,
};
// Derived from the array, so it follows when an entry is added.
extern const int TO_CLIENT_LAYOUT_COUNT = int(sizeof TO_CLIENT_LAYOUTS / sizeof TO_CLIENT_LAYOUTS[0]);

// Each line makes an encoder and a decoder from one layout, so a field moved in a table moves for
// both directions at once.
MESSAGE_CODEC(encodeposition, decodeposition, VectorMessage, toclient::POSITION)
MESSAGE_CODEC(encodeorientation, decodeorientation, VectorMessage, toclient::ORIENTATION)
MESSAGE_CODEC(encodemovekeysrelay, decodemovekeysrelay, MoveKeysMessage, toclient::MOVEKEYS)
MESSAGE_CODEC(encodeactionkeysrelay, decodeactionkeysrelay, ActionKeysMessage, toclient::ACTIONKEYS)
MESSAGE_CODEC(encodetoolrelay, decodetoolrelay, ToolMessage, toclient::TOOL)
MESSAGE_CODEC(encodehealth, decodehealth, HealthMessage, toclient::HEALTH)
MESSAGE_CODEC(encodegrenade, decodegrenade, GrenadeMessage, toclient::GRENADE)
MESSAGE_CODEC(encodeblockcolorrelay, decodeblockcolorrelay, BlockColorMessage, toclient::BLOCKCOLOR)
MESSAGE_CODEC(encodeweaponchange, decodeweaponchange, WeaponChangeMessage, toclient::WEAPONCHANGE)
MESSAGE_CODEC(encodeplayerrecord, decodeplayerrecord, PlayerRecordMessage, toclient::PLAYERRECORD)
MESSAGE_CODEC(encodeobjective, decodeobjective, ObjectiveMessage, toclient::OBJECTIVE)
MESSAGE_CODEC(encodespawn, decodespawn, SpawnMessage, toclient::SPAWN)
MESSAGE_CODEC(encodeblockactionrelay, decodeblockactionrelay, BlockActionMessage, toclient::BLOCKACTION)
MESSAGE_CODEC(encodegamestate, decodegamestate, GameStateMessage, toclient::GAMESTATE)
MESSAGE_CODEC(encodeplayerleft, decodeplayerleft, PlayerLeftMessage, toclient::PLAYERLEFT)
MESSAGE_CODEC(encodekill, decodekill, KillMessage, toclient::KILL)
MESSAGE_CODEC(encodeserverchat, decodeserverchat, ChatMessage, toclient::CHAT)

uint32_t packposition(int x, int y, int z)
{
    // Uses 24 bits, x 0 to 8, y 9 to 17 and z 18 to 23, the same arrangement as the three-byte
    // positions in the game state, and has to change together with them. For example (256, 256,
    // 32) gives 0x820100.
    return wirefield(x, 0, 9) | wirefield(y, 9, 9) | wirefield(z, 18, 6);
}
