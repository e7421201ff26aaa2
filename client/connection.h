#pragma once
// The client's connection to the server and its sends.
#include <cstddef>
#include <cstdint>

#include "net/transport.h"

extern NetHost clienthost;

// Sends one message to the server on channel 0: reliable, or unsequenced.
void sendtoserver(const uint8_t* bytes, size_t length, int reliable);
