// Decoders of the messages the server sends, as a client reads them.
#include "net/messages.h"
#include "net/wire.h"

namespace {

// The 14 bytes are the id byte, a slot byte and three 4-byte floats at offsets 2, 6 and 10. The
// slot is checked before m is written, so a refused packet leaves m as it was.
int decodevector(int id, const uint8_t* bytes, size_t length, VectorMessage* m)
{
    if (!wirehasid(bytes, length, 14, id) || !wireslotok(bytes[1]))
        return 0;
    m->slot = bytes[1];
    for (int i = 0; i < 3; i++)
        m->v[i] = wirereadfloat(bytes + 2 + 4 * i);
    return 1;
}

// [client byte 0][slot]: the relayed one-byte messages.
int relayslot(const uint8_t* bytes, size_t length, int* slot)
{
    if (length < 2 || !wireslotok(bytes[1]))
        return 0;
    *slot = bytes[1];
    return 1;
}

} // namespace

int decodeposition(const uint8_t* bytes, size_t length, VectorMessage* m)
{
    return decodevector(MSG_POSITION, bytes, length, m);
}

int decodeorientation(const uint8_t* bytes, size_t length, VectorMessage* m)
{
    return decodevector(MSG_ORIENTATION, bytes, length, m);
}

// decodemovekeys reads byte 0 as the client sent it, then relayslot adds the slot from byte 1. A
// bad slot is found only after m may have been filled, so m counts only when the answer is 1.
int decodemovekeysrelay(const uint8_t* bytes, size_t length, MoveKeysMessage* m)
{
    return decodemovekeys(bytes, length, m) && relayslot(bytes, length, &m->slot);
}

int decodeactionkeysrelay(const uint8_t* bytes, size_t length, ActionKeysMessage* m)
{
    return decodeactionkeys(bytes, length, m) && relayslot(bytes, length, &m->slot);
}

int decodetoolrelay(const uint8_t* bytes, size_t length, ToolMessage* m)
{
    return decodetool(bytes, length, m) && relayslot(bytes, length, &m->slot);
}

int decodehealth(const uint8_t* bytes, size_t length, HealthMessage* m)
{
    if (!wirehasid(bytes, length, 2, MSG_HEALTH))
        return 0;
    *m = {bytes[0] >> 4, bytes[1]};
    return 1;
}

int decodegrenade(const uint8_t* bytes, size_t length, GrenadeMessage* m)
{
    if (!wirehasid(bytes, length, 6, MSG_GRENADE) || !wireslotok(bytes[1]))
        return 0;
    *m = {bytes[1], wirereadfloat(bytes + 2)};
    return 1;
}

int decodeblockcolorrelay(const uint8_t* bytes, size_t length, BlockColorMessage* m)
{
    // The slot follows the client's 4-byte word, yet it is tested before decodeblockcolor runs, so
    // a bad slot leaves m untouched.
    if (length < 5 || !wireslotok(bytes[4]) || !decodeblockcolor(bytes, length, m))
        return 0;
    m->slot = bytes[4];
    return 1;
}

// Has the same id as decodeplayerrecord, so the caller must choose by length, as takeplayersetup
// does with its test for exactly 2 bytes. The weapon is bits 5..7, and bit 4 is not looked at.
int decodeweaponchange(const uint8_t* bytes, size_t length, WeaponChangeMessage* m)
{
    if (!wirehasid(bytes, length, 2, MSG_PLAYERSETUP) || !wireslotok(bytes[1]))
        return 0;
    *m = {bytes[1], bytes[0] >> 5};
    return 1;
}

int decodeplayerrecord(const uint8_t* bytes, size_t length, PlayerRecordMessage* m)
{
    if (!wirehasid(bytes, length, 7, MSG_PLAYERSETUP))
        return 0;
    // Slot, team, weapon, tool and score fill bits 4..23 with no gap, so widening one means moving
    // the fields after it, here and in encodeplayerrecord. The score's ten bits give 0..1023.
    uint32_t word = wireread24(bytes);
    m->slot = int(wirebits(word, 4, 5));
    m->team = int(wirebits(word, 9, 1));
    m->weapon = int(wirebits(word, 10, 1));
    m->tool = int(wirebits(word, 11, 3));
    m->score = int(wirebits(word, 14, 10));
    m->blockcolor = wireread24(bytes + 3);
    return wirereadtext(bytes, length, 6, m->name, NAME_MAX_CHARS);
}

int decodeobjective(const uint8_t* bytes, size_t length, ObjectiveMessage* m)
{
    if (!wirehasid(bytes, length, 1, MSG_OBJECTIVE))
        return 0;
    *m = {};
    // Only three bits are the code: bit 7 is already the lowest slot bit in the drop and capture
    // forms.
    m->code = bytes[0] >> 4 & 7;
    switch (m->code) {
    case OBJ_HEIGHT:
        if (length < 2)
            return 0;
        // Object 2 at height 40 arrives as 2 + 40 * 4 = 162: 162 & 3 is 2 and 162 >> 2 is 40.
        m->object = bytes[1] & 3;
        m->z = bytes[1] >> 2;
        return 1;
    case OBJ_PICKUP:
        if (length < 2 || !wireslotok(bytes[1]))
            return 0;
        m->slot = bytes[1];
        return 1;
    case OBJ_DROP: {
        if (length < 5)
            return 0;
        uint32_t word = wireread32(bytes);
        m->slot = int(wirebits(word, 7, 5));
        m->x = int(wirebits(word, 12, 9));
        m->y = int(wirebits(word, 21, 9));
        m->z = bytes[4];
        return 1;
    }
    case OBJ_CAPTURE: {
        if (length < 4)
            return 0;
        uint32_t word = wireread32(bytes);
        m->slot = int(wirebits(word, 7, 5));
        m->win = int(wirebits(word, 12, 1));
        // The win bit selects the layout. From bit 13 up, the short form holds one x and y, while
        // the 10-byte form holds the first of four packed spots.
        if (!m->win) {
            m->x = int(wirebits(word, 13, 9));
            m->y = int(wirebits(word, 22, 9));
            return 1;
        }
        if (length < 10)
            return 0;
        uint32_t word1 = wireread32(bytes + 4), tail = wireread16(bytes + 8);
        m->blueintel[0] = int(wirebits(word, 13, 7));
        m->blueintel[1] = int(wirebits(word, 20, 8)) + 128;
        // This puts back what encodeobjective took off: a green x of 400 travels as 16 in seven
        // bits and becomes 400 again.
        m->greenintel[0] = int(wirebits(word1, 0, 7)) + 384;
        m->greenintel[1] = int(wirebits(word1, 7, 8)) + 128;
        m->bluebase[0] = int(wirebits(word1, 15, 7));
        m->bluebase[1] = int(wirebits(word1, 22, 8)) + 128;
        m->greenbase[0] = int(wirebits(tail, 0, 7)) + 384;
        m->greenbase[1] = int(wirebits(tail, 7, 8)) + 128;
        return 1;
    }
    case OBJ_RESTOCK:
        return 1;
    default:
        return 0;
    }
}

int decodespawn(const uint8_t* bytes, size_t length, SpawnMessage* m)
{
    if (!wirehasid(bytes, length, 4, MSG_SPAWN))
        return 0;
    uint32_t word = wireread32(bytes);
    m->slot = int(wirebits(word, 4, 5));
    m->x = int(wirebits(word, 9, 9));
    m->y = int(wirebits(word, 18, 8)) + 128;
    m->weapon = int(wirebits(word, 26, 6));
    // Only the length tells whether a name follows. name[0] is cleared so that a nameless spawn
    // still leaves an empty string.
    m->hasname = length > 4;
    m->name[0] = 0;
    return !m->hasname || wirereadtext(bytes, length, 4, m->name, NAME_MAX_CHARS);
}

int decodeblockactionrelay(const uint8_t* bytes, size_t length, BlockActionMessage* m)
{
    if (!decodeblockaction(bytes, length, m))
        return 0;
    // Other actions end with the client's 4-byte word, so builder is set here only for
    // BLOCK_BUILD.
    if (m->action != BLOCK_BUILD)
        return 1;
    if (length < 5 || !wireslotok(bytes[4]))
        return 0;
    m->builder = bytes[4];
    return 1;
}

int decodegamestate(const uint8_t* bytes, size_t length, GameStateMessage* m)
{
    // Bit 4 set means MSG_PLAYERLEFT, which has the same id.
    if (!wirehasid(bytes, length, 16, MSG_GAMESTATE) || (bytes[0] & 16))
        return 0;
    uint32_t word = wireread32(bytes);
    *m = {};
    m->ownslot = int(wirebits(word, 5, 5));
    m->bluescore = int(wirebits(word, 10, 6));
    m->greenscore = int(wirebits(word, 16, 6));
    m->caplimit = int(wirebits(word, 22, 6));
    m->greencarried = int(wirebits(word, 30, 1));
    m->bluecarried = int(wirebits(word, 31, 1));
    // takegamestate indexes players[] with the carriers, so their slots are checked here first. By
    // now m is cleared and partly filled, so it must not be used after a 0.
    if ((m->greencarried && !wireslotok(bytes[4])) || (m->bluecarried && !wireslotok(bytes[7])))
        return 0;
    // Either the carrier or the position is filled and the other stays zero. Readers must look at
    // the carried flag first, since 0 is also a slot number.
    if (m->greencarried)
        m->greencarrier = bytes[4];
    else
        unpackposition(wireread24(bytes + 4), &m->greenintel[0], &m->greenintel[1], &m->greenintel[2]);
    if (m->bluecarried)
        m->bluecarrier = bytes[7];
    else
        unpackposition(wireread24(bytes + 7), &m->blueintel[0], &m->blueintel[1], &m->blueintel[2]);
    unpackposition(wireread24(bytes + 10), &m->bluebase[0], &m->bluebase[1], &m->bluebase[2]);
    unpackposition(wireread24(bytes + 13), &m->greenbase[0], &m->greenbase[1], &m->greenbase[2]);
    return 1;
}

int decodeplayerleft(const uint8_t* bytes, size_t length, PlayerLeftMessage* m)
{
    if (!wirehasid(bytes, length, 2, MSG_PLAYERLEFT) || !(bytes[0] & 16) || !wireslotok(bytes[1]))
        return 0;
    m->slot = bytes[1];
    return 1;
}

int decodekill(const uint8_t* bytes, size_t length, KillMessage* m)
{
    if (!wirehasid(bytes, length, 2, MSG_KILL))
        return 0;
    uint32_t word = wireread16(bytes);
    m->victim = int(wirebits(word, 5, 5));
    // Slot 0 can be a killer, so bit 4 says whether there is one; without it the field is ignored
    // and killer is -1.
    m->killer = wirebits(word, 4, 1) ? int(wirebits(word, 10, 5)) : -1;
    return 1;
}

int decodeserverchat(const uint8_t* bytes, size_t length, ChatMessage* m)
{
    if (!wirehasid(bytes, length, 2, MSG_CHAT))
        return 0;
    m->mode = bytes[0] >> 4;
    m->slot = -1;
    // A server line has no slot byte, so its text starts at byte 1 instead of 2 and slot stays -1.
    if (m->mode == CHAT_SERVER)
        return wirereadtext(bytes, length, 1, m->text, CHAT_MAX_CHARS);
    if (length < 3 || !wireslotok(bytes[1]))
        return 0;
    m->slot = bytes[1];
    return wirereadtext(bytes, length, 2, m->text, CHAT_MAX_CHARS);
}
