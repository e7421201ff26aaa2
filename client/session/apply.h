#pragma once
// Applies one packet from the server to the client's copy of the game. A
// packet of the wrong length, a slot above 31 or a value no player can have
// is ignored and changes nothing.
#include <cstddef>
#include <cstdint>

#include "net/messages.h"

void applyservermessage(const uint8_t* bytes, size_t length);
// A player's weapon change, taken during the join and in play alike: a value
// that names no weapon is ignored.
void applyweaponchange(const WeaponChangeMessage& m);
