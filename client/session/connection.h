#pragma once
// The client's connection to the server and its sends.
#include <cstddef>
#include <cstdint>

#include "net/transport.h"

extern NetHost clienthost;

// Sends one message to the server on channel 0: reliable, or unsequenced.
// Without a connection the message goes nowhere (tests watch it instead).
void sendtoserver(const uint8_t* bytes, size_t length, int reliable);

// Tests can watch every message the client sends.
using SendObserver = void (*)(const uint8_t* bytes, size_t length, int reliable);
void setsendobserver(SendObserver observer);
