// Encoders of the messages a client sends.
#include "net/messages.h"
#include "net/wire.h"

namespace {

// Thirteen bytes: the id and three floats at offsets 1, 5 and 9. m.slot is not sent, unlike in the
// server's 14-byte form.
size_t encodevector(int id, const VectorMessage& m, uint8_t* out)
{
    out[0] = uint8_t(id);
    for (int i = 0; i < 3; i++)
        wirewritefloat(out + 1 + 4 * i, m.v[i]);
    return 13;
}

// Packs four flags above the 4-bit id. Only the lowest bit of each flag counts, so flags should be
// 0 or 1: a 2 would be sent as 0. With a and c set, the flags add 16 + 64 = 80.
uint8_t fourflags(int id, int a, int b, int c, int d)
{
    return uint8_t(id | (a & 1) << 4 | (b & 1) << 5 | (c & 1) << 6 | (d & 1) << 7);
}

} // namespace

size_t encodeclientposition(const VectorMessage& m, uint8_t* out)
{
    return encodevector(MSG_POSITION, m, out);
}

size_t encodeclientorientation(const VectorMessage& m, uint8_t* out)
{
    return encodevector(MSG_ORIENTATION, m, out);
}

size_t encodemovekeys(const MoveKeysMessage& m, uint8_t* out)
{
    out[0] = fourflags(MSG_MOVEKEYS, m.forward, m.back, m.left, m.right);
    return 1;
}

size_t encodeactionkeys(const ActionKeysMessage& m, uint8_t* out)
{
    out[0] = fourflags(MSG_ACTIONKEYS, m.usetool, m.jump, m.crouch, m.walk);
    return 1;
}

size_t encodehit(const HitMessage& m, uint8_t* out)
{
    out[0] = uint8_t(MSG_HIT | wirefield(m.part, 4, 4));
    out[1] = uint8_t(m.target);
    return 2;
}

size_t encodeclientgrenade(const GrenadeMessage& m, uint8_t* out)
{
    out[0] = MSG_GRENADE;
    wirewritefloat(out + 1, m.fuse);
    return 5;
}

size_t encodetool(const ToolMessage& m, uint8_t* out)
{
    out[0] = uint8_t(MSG_TOOL | wirefield(m.tool, 4, 4));
    return 1;
}

size_t encodeblockcolor(const BlockColorMessage& m, uint8_t* out)
{
    wirewrite32(out, MSG_BLOCKCOLOR | wirefield(m.color, 4, 24));
    return 4;
}

// The head byte has the same id and bit places as in encodesetupchange, but here bit 4 is the team
// and text follows; there it is the weaponchange flag and the message ends.
size_t encodejoin(const JoinMessage& m, uint8_t* out)
{
    out[0] = uint8_t(MSG_PLAYERSETUP | wirefield(m.team, 4, 1) | wirefield(m.weapon, 5, 3));
    return 1 + wirewritetext(out + 1, m.name, NAME_MAX_CHARS);
}

size_t encodesetupchange(const SetupChangeMessage& m, uint8_t* out)
{
    out[0] = uint8_t(MSG_PLAYERSETUP | wirefield(m.weaponchange, 4, 1) | wirefield(m.value, 5, 3));
    return 1;
}

size_t encodeblockaction(const BlockActionMessage& m, uint8_t* out)
{
    // The fields fill the word exactly, 4 + 2 + 9 + 9 + 8 = 32 bits, so none can grow without a
    // longer message. m.builder is not sent.
    wirewrite32(out, MSG_BLOCKACTION | wirefield(m.action, 4, 2) | wirefield(m.x, 6, 9) | wirefield(m.y, 15, 9) |
                         wirefield(m.z, 24, 8));
    return 4;
}

size_t encodechat(const ChatMessage& m, uint8_t* out)
{
    out[0] = uint8_t(MSG_CHAT | wirefield(m.mode, 4, 4));
    return 1 + wirewritetext(out + 1, m.text, CHAT_MAX_CHARS);
}
