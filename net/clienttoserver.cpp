// The messages a client sends to the server: their descriptions, and the
// encoders and decoders made from them.
#include "net/messagefields.h"

using namespace fields;

namespace toserver {

namespace position {
using R = VectorMessage;
// The floats start at bytes 1, 5 and 9, four bytes apart behind the id byte. The slot takes no
// room in the message: a decoded record gets -1 there.
constexpr FieldLayout f[] = {real(1, AT(v[0])), real(5, AT(v[1])), real(9, AT(v[2])), set(AT(slot), -1)};
// 13 is the id byte plus three floats of 4 bytes. The mask 0x0F confines the id to the low four
// bits, which frees the high four for small fields in other messages.
constexpr FormLayout forms[] = {form("own position", 0x0F, MSG_POSITION, 13, f)};
} // namespace position

namespace orientation {
// Shares position's field table, so only the id tells the two messages apart, and a change to that
// table changes both.
constexpr FormLayout forms[] = {form("own look direction", 0x0F, MSG_ORIENTATION, 13, position::f)};
} // namespace orientation

namespace movekeys {
using R = MoveKeysMessage;
// One bit for each key, above the id: a first byte of the form 0x5_ has bits 4 and 6 set, so
// forward and left are 1, back and right 0.
constexpr FieldLayout f[] = {head(4, 1, AT(forward)), head(5, 1, AT(back)), head(6, 1, AT(left)), head(7, 1, AT(right)),
                           set(AT(slot), -1)};
constexpr FormLayout forms[] = {form("own movement keys", 0x0F, MSG_MOVEKEYS, 1, f)};
} // namespace movekeys

namespace actionkeys {
using R = ActionKeysMessage;
// The same four bits as the movement keys, so the id alone decides which set of keys a byte
// carries.
constexpr FieldLayout f[] = {head(4, 1, AT(usetool)), head(5, 1, AT(jump)), head(6, 1, AT(crouch)), head(7, 1, AT(walk)),
                           set(AT(slot), -1)};
constexpr FormLayout forms[] = {form("own action keys", 0x0F, MSG_ACTIONKEYS, 1, f)};
} // namespace actionkeys

namespace hit {
using R = HitMessage;
// The part uses the whole high half of byte 0, so it ranges from 0 to 15. Byte 1 names the player
// hit, not the sender.
constexpr FieldLayout f[] = {head(4, 4, AT(part)), slot(1, AT(target))};
constexpr FormLayout forms[] = {form("gun hit", 0x0F, MSG_HIT, 2, f)};
} // namespace hit

namespace grenade {
using R = GrenadeMessage;
// The fuse fills bytes 1 to 4, which makes the form 5 bytes long with the id byte.
constexpr FieldLayout f[] = {real(1, AT(fuse)), set(AT(slot), -1)};
constexpr FormLayout forms[] = {form("grenade thrown", 0x0F, MSG_GRENADE, 5, f)};
} // namespace grenade

namespace tool {
using R = ToolMessage;
constexpr FieldLayout f[] = {head(4, 4, AT(tool)), set(AT(slot), -1)};
constexpr FormLayout forms[] = {form("held tool", 0x0F, MSG_TOOL, 1, f)};
} // namespace tool

namespace blockcolor {
using R = BlockColorMessage;
// 24 colour bits are sent; the server reads the rest of the word signed.
constexpr FieldLayout f[] = {signedtop(4, 24, AT(color)), set(AT(slot), -1)};
// 4 id bits and 24 colour bits leave the top 4 bits of the 32-bit word over.
constexpr FormLayout forms[] = {form("block colour", 0x0F, MSG_BLOCKCOLOR, 4, f)};
} // namespace blockcolor

namespace join {
using R = JoinMessage;
// Team has bit 4 and weapon bits 5 to 7: a first byte of 0x5_ means team 1, weapon 2.
constexpr FieldLayout f[] = {head(4, 1, AT(team)), head(5, 3, AT(weapon)), text(1, NAME_MAX_CHARS, AT(name))};
// The length 1 counts only the byte with id, team and weapon; the name behind it varies in length.
constexpr FormLayout forms[] = {form("join", 0x0F, MSG_PLAYERSETUP, 1, f, ALWAYS, ALWAYS, TEXT_NUL_OR_END)};
} // namespace join

namespace setupchange {
using R = SetupChangeMessage;
// Same id and same bit positions as join, but bit 4 now chooses between a weapon and a team
// change. The bytes cannot tell the two apart, so the receiver must know which one it expects.
constexpr FieldLayout f[] = {head(4, 1, AT(weaponchange)), head(5, 3, AT(value))};
constexpr FormLayout forms[] = {form("weapon or team change", 0x0F, MSG_PLAYERSETUP, 1, f)};
} // namespace setupchange

namespace blockaction {
using R = BlockActionMessage;
// x and y have 9 bits each, so they range from 0 to 511. z is the top byte read as signed: 0xFF
// becomes -1.
constexpr FieldLayout f[] = {bits(0, 4, 4, 2, AT(action)), bits(0, 4, 6, 9, AT(x)), bits(0, 4, 15, 9, AT(y)),
                           signedtop(24, 8, AT(z)), set(AT(builder), -1)};
// 4 id bits, 2 for the action, 9 for x, 9 for y and 8 for z fill the 32 bits exactly; a wider
// field has no room here.
constexpr FormLayout forms[] = {form("block action", 0x0F, MSG_BLOCKACTION, 4, f)};
} // namespace blockaction

namespace chat {
using R = ChatMessage;
constexpr FieldLayout f[] = {head(4, 4, AT(mode)), set(AT(slot), -1), text(1, CHAT_MAX_CHARS, AT(text))};
constexpr FormLayout forms[] = {form("chat line", 0x0F, MSG_CHAT, 1, f, ALWAYS, ALWAYS, TEXT_NUL_OR_END)};
} // namespace chat

// The layouts from here on tie a record type, a direction and an id to the forms above. Being
// constexpr, they are ready before any code runs.
constexpr MessageLayout POSITION = message<VectorMessage>("MSG_POSITION", TO_SERVER, MSG_POSITION, position::forms);
constexpr MessageLayout ORIENTATION =
    message<VectorMessage>("MSG_ORIENTATION", TO_SERVER, MSG_ORIENTATION, orientation::forms);
constexpr MessageLayout MOVEKEYS = message<MoveKeysMessage>("MSG_MOVEKEYS", TO_SERVER, MSG_MOVEKEYS, movekeys::forms);
constexpr MessageLayout ACTIONKEYS =
    message<ActionKeysMessage>("MSG_ACTIONKEYS", TO_SERVER, MSG_ACTIONKEYS, actionkeys::forms);
constexpr MessageLayout HIT = message<HitMessage>("MSG_HIT", TO_SERVER, MSG_HIT, hit::forms);
constexpr MessageLayout GRENADE = message<GrenadeMessage>("MSG_GRENADE", TO_SERVER, MSG_GRENADE, grenade::forms);
constexpr MessageLayout TOOL = message<ToolMessage>("MSG_TOOL", TO_SERVER, MSG_TOOL, tool::forms);
constexpr MessageLayout BLOCKCOLOR =
    message<BlockColorMessage>("MSG_BLOCKCOLOR", TO_SERVER, MSG_BLOCKCOLOR, blockcolor::forms);
// Join and change share an id, so their layout names carry an extra word to keep them distinct.
constexpr MessageLayout JOIN = message<JoinMessage>("MSG_PLAYERSETUP join", TO_SERVER, MSG_PLAYERSETUP, join::forms);
constexpr MessageLayout SETUPCHANGE =
    message<SetupChangeMessage>("MSG_PLAYERSETUP change", TO_SERVER, MSG_PLAYERSETUP, setupchange::forms);
constexpr MessageLayout BLOCKACTION =
    message<BlockActionMessage>("MSG_BLOCKACTION", TO_SERVER, MSG_BLOCKACTION, blockaction::forms);
constexpr MessageLayout CHAT = message<ChatMessage>("MSG_CHAT", TO_SERVER, MSG_CHAT, chat::forms);

} // namespace toserver

// Without extern, a const array at namespace scope would be visible in this file only. The codecs
// below name their layouts directly, so a new message needs its own entry here as well.
extern const MessageLayout* const TO_SERVER_LAYOUTS[] = {
    &toserver::POSITION, &toserver::ORIENTATION, &toserver::MOVEKEYS,    &toserver::ACTIONKEYS,
    &toserver::HIT,      &toserver::GRENADE,     &toserver::TOOL,        &toserver::BLOCKCOLOR,
    &toserver::JOIN,     &toserver::SETUPCHANGE, &toserver::BLOCKACTION, &toserver::CHAT,
};
// Taken from the array itself, so it follows when entries are added.
extern const int TO_SERVER_LAYOUT_COUNT = int(sizeof TO_SERVER_LAYOUTS / sizeof TO_SERVER_LAYOUTS[0]);

// The "client" in some of these names keeps them apart from the codecs of the server's own
// position, orientation and grenade messages.
MESSAGE_CODEC(encodeclientposition, decodeclientposition, VectorMessage, toserver::POSITION)
MESSAGE_CODEC(encodeclientorientation, decodeclientorientation, VectorMessage, toserver::ORIENTATION)
MESSAGE_CODEC(encodemovekeys, decodemovekeys, MoveKeysMessage, toserver::MOVEKEYS)
MESSAGE_CODEC(encodeactionkeys, decodeactionkeys, ActionKeysMessage, toserver::ACTIONKEYS)
MESSAGE_CODEC(encodehit, decodehit, HitMessage, toserver::HIT)
MESSAGE_CODEC(encodeclientgrenade, decodeclientgrenade, GrenadeMessage, toserver::GRENADE)
MESSAGE_CODEC(encodetool, decodetool, ToolMessage, toserver::TOOL)
MESSAGE_CODEC(encodeblockcolor, decodeblockcolor, BlockColorMessage, toserver::BLOCKCOLOR)
MESSAGE_CODEC(encodejoin, decodejoin, JoinMessage, toserver::JOIN)
MESSAGE_CODEC(encodesetupchange, decodesetupchange, SetupChangeMessage, toserver::SETUPCHANGE)
MESSAGE_CODEC(encodeblockaction, decodeblockaction, BlockActionMessage, toserver::BLOCKACTION)
MESSAGE_CODEC(encodechat, decodechat, ChatMessage, toserver::CHAT)
