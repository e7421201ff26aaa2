// Encoders of the messages the server sends.
#include "net/messages.h"
#include "net/wire.h"

namespace {

size_t encodevector(int id, const VectorMessage& m, uint8_t* out)
{
    out[0] = uint8_t(id);
    out[1] = uint8_t(m.slot);
    for (int i = 0; i < 3; i++)
        wirewritefloat(out + 2 + 4 * i, m.v[i]);
    return 14;
}

} // namespace

// Nine bits each for x and y and six for z make 24, so a position fits wirewrite24 with x and y in
// 0..511 and z in 0..63. For (300, 200, 40) the value is 300 + 200 * 512 + 40 * 262144 = 10588460,
// which unpackposition takes apart again.
uint32_t packposition(int x, int y, int z)
{
    return wirefield(x, 0, 9) | wirefield(y, 9, 9) | wirefield(z, 18, 6);
}

void unpackposition(uint32_t packed, int* x, int* y, int* z)
{
    *x = int(wirebits(packed, 0, 9));
    *y = int(wirebits(packed, 9, 9));
    *z = int(wirebits(packed, 18, 6));
}

size_t encodeposition(const VectorMessage& m, uint8_t* out)
{
    return encodevector(MSG_POSITION, m, out);
}

size_t encodeorientation(const VectorMessage& m, uint8_t* out)
{
    return encodevector(MSG_ORIENTATION, m, out);
}

size_t encodemovekeysrelay(const MoveKeysMessage& m, uint8_t* out)
{
    // encodemovekeys fills byte 0 of the same buffer. Its length of 1 is dropped, since the slot
    // makes the message 2 bytes.
    encodemovekeys(m, out);
    out[1] = uint8_t(m.slot);
    return 2;
}

size_t encodeactionkeysrelay(const ActionKeysMessage& m, uint8_t* out)
{
    encodeactionkeys(m, out);
    out[1] = uint8_t(m.slot);
    return 2;
}

size_t encodetoolrelay(const ToolMessage& m, uint8_t* out)
{
    encodetool(m, out);
    out[1] = uint8_t(m.slot);
    return 2;
}

size_t encodehealth(const HealthMessage& m, uint8_t* out)
{
    out[0] = uint8_t(MSG_HEALTH | wirefield(m.fromplayer, 4, 4));
    out[1] = uint8_t(m.health);
    return 2;
}

size_t encodegrenade(const GrenadeMessage& m, uint8_t* out)
{
    out[0] = MSG_GRENADE;
    out[1] = uint8_t(m.slot);
    wirewritefloat(out + 2, m.fuse);
    return 6;
}

size_t encodeblockcolorrelay(const BlockColorMessage& m, uint8_t* out)
{
    // The colour comes back from the signed word, so shifting it up again
    // restores the client's word bit for bit.
    wirewrite32(out, MSG_BLOCKCOLOR | uint32_t(m.color) << 4);
    out[4] = uint8_t(m.slot);
    return 5;
}

size_t encodeweaponchange(const WeaponChangeMessage& m, uint8_t* out)
{
    // The message must stay two bytes long, since takeplayersetup knows a weapon change by that
    // length alone.
    out[0] = uint8_t(MSG_PLAYERSETUP | 1 << 4 | wirefield(m.weapon, 5, 3));
    out[1] = uint8_t(m.slot);
    return 2;
}

size_t encodeplayerrecord(const PlayerRecordMessage& m, uint8_t* out)
{
    // One bit cannot carry a negative team; collectplayerrecords leaves such slots out beforehand.
    wirewrite24(out, MSG_PLAYERSETUP | wirefield(m.slot, 4, 5) | wirefield(m.team, 9, 1) | wirefield(m.weapon, 10, 1) |
                         wirefield(m.tool, 11, 3) | wirefield(m.score, 14, 10));
    wirewrite24(out + 3, m.blockcolor);
    return 6 + wirewritetext(out + 6, m.name, NAME_MAX_CHARS);
}

size_t encodeobjective(const ObjectiveMessage& m, uint8_t* out)
{
    uint32_t head = MSG_OBJECTIVE | wirefield(m.code, 4, 3);
    switch (m.code) {
    case OBJ_HEIGHT:
        out[0] = uint8_t(head);
        out[1] = uint8_t(wirefield(m.object, 0, 2) | wirefield(m.z, 2, 6));
        return 2;
    case OBJ_PICKUP:
        out[0] = uint8_t(head);
        out[1] = uint8_t(m.slot);
        return 2;
    case OBJ_DROP:
        wirewrite32(out, head | wirefield(m.slot, 7, 5) | wirefield(m.x, 12, 9) | wirefield(m.y, 21, 9));
        out[4] = uint8_t(m.z);
        return 5;
    case OBJ_CAPTURE:
        // The slot ends at bit 11 in both capture forms. Bit 12 is the win flag, which the short
        // form leaves clear.
        head |= wirefield(m.slot, 7, 5);
        if (!m.win) {
            wirewrite32(out, head | wirefield(m.x, 13, 9) | wirefield(m.y, 22, 9));
            return 4;
        }
        // Every spot lies in its team's half: Blue x 0..127, Green x 384..511,
        // y 128..383; only the offsets within the half travel.
        wirewrite32(out, head | 1u << 12 | wirefield(m.blueintel[0], 13, 7) | wirefield(m.blueintel[1] - 128, 20, 8));
        // The other three spots travel as pairs of 7 + 8 bits: two in this word's bits 0..29, the
        // last in the 16-bit tail. A green x of 400 goes out as 16, a y of 200 as 72.
        wirewrite32(out + 4, wirefield(m.greenintel[0] - 384, 0, 7) | wirefield(m.greenintel[1] - 128, 7, 8) |
                                 wirefield(m.bluebase[0], 15, 7) | wirefield(m.bluebase[1] - 128, 22, 8));
        wirewrite16(out + 8, wirefield(m.greenbase[0] - 384, 0, 7) | wirefield(m.greenbase[1] - 128, 7, 8));
        return 10;
    // A code outside the cases above goes out as OBJ_RESTOCK, not as itself, because head is not
    // used here.
    default: // OBJ_RESTOCK
        out[0] = uint8_t(MSG_OBJECTIVE | OBJ_RESTOCK << 4);
        return 1;
    }
}

size_t encodespawn(const SpawnMessage& m, uint8_t* out)
{
    // The fields take 4 + 5 + 9 + 8 + 6 = 32 bits. y must lie in 128..383 to fit its eight bits;
    // 200 is sent as 72.
    wirewrite32(out, MSG_SPAWN | wirefield(m.slot, 4, 5) | wirefield(m.x, 9, 9) | wirefield(m.y - 128, 18, 8) |
                         wirefield(m.weapon, 26, 6));
    // The bare 4-byte length is what tells decodespawn that there is no name.
    if (!m.hasname)
        return 4;
    return 4 + wirewritetext(out + 4, m.name, NAME_MAX_CHARS);
}

size_t encodeblockactionrelay(const BlockActionMessage& m, uint8_t* out)
{
    encodeblockaction(m, out);
    if (m.action != BLOCK_BUILD)
        return 4;
    out[4] = uint8_t(m.builder);
    return 5;
}

size_t encodegamestate(const GameStateMessage& m, uint8_t* out)
{
    // Bit 4 stays clear and ownslot starts at bit 5, because MSG_PLAYERLEFT has the same id and is
    // told apart by that bit.
    wirewrite32(out, MSG_GAMESTATE | wirefield(m.ownslot, 5, 5) | wirefield(m.bluescore, 10, 6) |
                         wirefield(m.greenscore, 16, 6) | wirefield(m.caplimit, 22, 6) |
                         wirefield(m.greencarried, 30, 1) | wirefield(m.bluecarried, 31, 1));
    // A carried intel travels as its carrier's slot with the rest zero.
    wirewrite24(out + 4, m.greencarried ? uint32_t(m.greencarrier & 255)
                                        : packposition(m.greenintel[0], m.greenintel[1], m.greenintel[2]));
    wirewrite24(out + 7, m.bluecarried ? uint32_t(m.bluecarrier & 255)
                                       : packposition(m.blueintel[0], m.blueintel[1], m.blueintel[2]));
    wirewrite24(out + 10, packposition(m.bluebase[0], m.bluebase[1], m.bluebase[2]));
    wirewrite24(out + 13, packposition(m.greenbase[0], m.greenbase[1], m.greenbase[2]));
    return 16;
}

size_t encodeplayerleft(const PlayerLeftMessage& m, uint8_t* out)
{
    out[0] = MSG_PLAYERLEFT | 1 << 4;
    out[1] = uint8_t(m.slot);
    return 2;
}

size_t encodekill(const KillMessage& m, uint8_t* out)
{
    // Slot 0 can be a killer, so a flag marks whether one is named. Killer 3 and victim 7 add 16 +
    // 7 * 32 + 3 * 1024 = 3312 to the id; a killer of -1 sends flag and field as 0.
    bool named = m.killer >= 0;
    wirewrite16(out, MSG_KILL | wirefield(named, 4, 1) | wirefield(m.victim, 5, 5) |
                         wirefield(named ? m.killer : 0, 10, 5));
    return 2;
}

size_t encodeserverchat(const ChatMessage& m, uint8_t* out)
{
    out[0] = uint8_t(MSG_CHAT | wirefield(m.mode, 4, 4));
    // CHAT_SERVER has no slot byte, so decodeserverchat must read the mode before it knows where
    // the text starts.
    if (m.mode == CHAT_SERVER)
        return 1 + wirewritetext(out + 1, m.text, CHAT_MAX_CHARS);
    out[1] = uint8_t(m.slot);
    return 2 + wirewritetext(out + 2, m.text, CHAT_MAX_CHARS);
}
