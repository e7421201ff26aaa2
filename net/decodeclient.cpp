// Decoders of the messages a client sends, as the server reads them.
#include "net/messages.h"
#include "net/wire.h"

namespace {

// Position and look direction differ only in their id, so both decoders share this body. On a
// refusal the record is left untouched.
int decodevector(int id, const uint8_t* bytes, size_t length, VectorMessage* m)
{
    if (!wirehasid(bytes, length, 13, id))
        return 0;
    // The message does not say who sent it; -1 marks the slot as not given.
    m->slot = -1;
    for (int i = 0; i < 3; i++)
        m->v[i] = wirereadfloat(bytes + 1 + 4 * i);
    return 1;
}

} // namespace

int decodeclientposition(const uint8_t* bytes, size_t length, VectorMessage* m)
{
    return decodevector(MSG_POSITION, bytes, length, m);
}

int decodeclientorientation(const uint8_t* bytes, size_t length, VectorMessage* m)
{
    return decodevector(MSG_ORIENTATION, bytes, length, m);
}

int decodemovekeys(const uint8_t* bytes, size_t length, MoveKeysMessage* m)
{
    if (!wirehasid(bytes, length, 1, MSG_MOVEKEYS))
        return 0;
    *m = {-1, bytes[0] >> 4 & 1, bytes[0] >> 5 & 1, bytes[0] >> 6 & 1, bytes[0] >> 7 & 1};
    return 1;
}

int decodeactionkeys(const uint8_t* bytes, size_t length, ActionKeysMessage* m)
{
    if (!wirehasid(bytes, length, 1, MSG_ACTIONKEYS))
        return 0;
    *m = {-1, bytes[0] >> 4 & 1, bytes[0] >> 5 & 1, bytes[0] >> 6 & 1, bytes[0] >> 7 & 1};
    return 1;
}

int decodehit(const uint8_t* bytes, size_t length, HitMessage* m)
{
    // The slot number is tested here, so that no record with an unacceptable target gets out.
    if (!wirehasid(bytes, length, 2, MSG_HIT) || !wireslotok(bytes[1]))
        return 0;
    *m = {bytes[0] >> 4, bytes[1]};
    return 1;
}

int decodeclientgrenade(const uint8_t* bytes, size_t length, GrenadeMessage* m)
{
    if (!wirehasid(bytes, length, 5, MSG_GRENADE))
        return 0;
    *m = {-1, wirereadfloat(bytes + 1)};
    return 1;
}

int decodetool(const uint8_t* bytes, size_t length, ToolMessage* m)
{
    if (!wirehasid(bytes, length, 1, MSG_TOOL))
        return 0;
    *m = {-1, bytes[0] >> 4};
    return 1;
}

int decodeblockcolor(const uint8_t* bytes, size_t length, BlockColorMessage* m)
{
    // The arithmetic shift drops the id and keeps the sign: 0x08040200 gives 0x00804020, but
    // 0xF8040200 gives the negative 0xFF804020. The top four bits therefore reach the result too.
    if (!wirehasid(bytes, length, 4, MSG_BLOCKCOLOR))
        return 0;
    *m = {-1, int32_t(wireread32(bytes)) >> 4};
    return 1;
}

int decodejoin(const uint8_t* bytes, size_t length, JoinMessage* m)
{
    if (!wirehasid(bytes, length, 2, MSG_PLAYERSETUP))
        return 0;
    m->team = bytes[0] >> 4 & 1;
    m->weapon = bytes[0] >> 5;
    // Team and weapon are already stored when the text is read, so the record counts only if the
    // result is not 0.
    return wirereadtext(bytes, length, 1, m->name, NAME_MAX_CHARS);
}

int decodesetupchange(const uint8_t* bytes, size_t length, SetupChangeMessage* m)
{
    // Accepts the id that decodejoin accepts; the caller chooses between the two.
    if (!wirehasid(bytes, length, 1, MSG_PLAYERSETUP))
        return 0;
    *m = {bytes[0] >> 4 & 1, bytes[0] >> 5};
    return 1;
}

int decodeblockaction(const uint8_t* bytes, size_t length, BlockActionMessage* m)
{
    if (!wirehasid(bytes, length, 4, MSG_BLOCKACTION))
        return 0;
    // Leaving the id bits at 0, the word 0x0A644B10 holds action 1, x 300, y 200 and z 10.
    uint32_t word = wireread32(bytes);
    *m = {int(wirebits(word, 4, 2)), int(wirebits(word, 6, 9)), int(wirebits(word, 15, 9)), int32_t(word) >> 24, -1};
    return 1;
}

int decodechat(const uint8_t* bytes, size_t length, ChatMessage* m)
{
    if (!wirehasid(bytes, length, 2, MSG_CHAT))
        return 0;
    // Needs no mask: a byte shifted right by 4 is at most 15.
    m->mode = bytes[0] >> 4;
    m->slot = -1;
    return wirereadtext(bytes, length, 1, m->text, CHAT_MAX_CHARS);
}
