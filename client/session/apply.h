#pragma once
// Applies one packet from the server to the client's copy of the game. A
// packet of the wrong length, a slot above 31 or a value no player can have
// is ignored and changes nothing.
#include <cstddef>
#include <cstdint>

void applyservermessage(const uint8_t* bytes, size_t length);
