#pragma once
// Why a server ended a connection: the 32-bit value its disconnect carries,
// and the text a player is shown for it.
#include <cstdint>

#include "net/connection.h"

enum DisconnectReason : uint32_t {
    DISCONNECT_UNSPECIFIED = 0,
    DISCONNECT_KICKED = 1,   // by the operator or a vote
    DISCONNECT_CHEATING = 2, // repeated claims the server refused
};

// The text for a reason; unknown values get the unspecified text.
inline const char* disconnecttext(uint32_t reason)
{
    switch (reason) {
    case DISCONNECT_KICKED:
        return "Kicked from the server";
    case DISCONNECT_CHEATING:
        return "Kicked: the server refused too many of your claims (fair play)";
    default:
        return SERVER_LOST_TEXT;
    }
}
