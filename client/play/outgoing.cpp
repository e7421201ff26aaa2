/*
 * Turns each kind of client message into bytes and hands it to the connection. Every send function
 * fills a message struct and passes it, with the matching encoder and a reliability flag, to
 * sendencoded. Nothing here checks the game state, so callers decide when a message is due.
 */
#include "client/play/outgoing.h"

#include <cstring>

#include "client/session/clientstate.h"
#include "client/session/connection.h"
#include "net/messages.h"

namespace {

// The template lets one body serve every message type; the encoder must take the same struct that
// is passed as m.
template <typename Message, typename Encoder>
void sendencoded(const Message& m, Encoder encode, int reliable)
{
    uint8_t bytes[MESSAGE_MAX_BYTES];
    // The encoder fills the buffer and returns the length, which happens before sendtoserver is
    // entered.
    sendtoserver(bytes, encode(m, bytes), reliable);
}

VectorMessage vectormessage(const float v[3])
{
    return VectorMessage{-1, {v[0], v[1], v[2]}};
}

} // namespace

void sendposition(const float pos[3])
{
    sendencoded(vectormessage(pos), encodeclientposition, 0);
}

void sendorientation(const float forward[3])
{
    sendencoded(vectormessage(forward), encodeclientorientation, 0);
}

void sendmovekeys(const PlayerState& p)
{
    sendencoded(MoveKeysMessage{-1, p.moveforward, p.moveback, p.moveleft, p.moveright}, encodemovekeys, 1);
}

void sendactionkeys(int usetool, int jump, int crouch, int walk)
{
    sendencoded(ActionKeysMessage{-1, usetool, jump, crouch, walk}, encodeactionkeys, 1);
}

void sendtool(int tool)
{
    sendencoded(ToolMessage{-1, tool}, encodetool, 1);
}

void sendblockcolor(int color)
{
    sendencoded(BlockColorMessage{-1, color}, encodeblockcolor, 1);
}

void sendblockaction(int action, int x, int y, int z)
{
    sendencoded(BlockActionMessage{action, x, y, z, -1}, encodeblockaction, 1);
}

void sendhit(int part, int target)
{
    sendencoded(HitMessage{part, target}, encodehit, 1);
}

void sendgrenade(float fuse)
{
    sendencoded(GrenadeMessage{-1, fuse}, encodeclientgrenade, 1);
}

void sendjoin(int team, int weapon, const char* name)
{
    JoinMessage m{team, weapon, {}};
    // A longer name is cut. strncpy writes no terminator in that case, so anything behind the
    // limit keeps the zero from the initialiser.
    std::strncpy(m.name, name, NAME_MAX_CHARS);
    sendencoded(m, encodejoin, 1);
}

void sendsetupchange(int weaponchange, int value)
{
    sendencoded(SetupChangeMessage{weaponchange, value}, encodesetupchange, 1);
}

void sendchat(int mode, const char* text)
{
    ChatMessage m{mode, -1, {}};
    // Cut to the limit in the same way as the name in sendjoin.
    std::strncpy(m.text, text, CHAT_MAX_CHARS);
    sendencoded(m, encodechat, 1);
}
