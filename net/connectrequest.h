#pragma once
// Reading an ENet connect request before ENet does, so that the transport can
// hold back a connect by its data (nethostlimitconnects).
#include <cstddef>
#include <cstdint>

struct _ENetHost;

// 1 with the request's 32-bit data when the datagram, as received by host (a
// compressed one is decompressed with the host's own coder), begins with a
// connect command; 0 for anything else, short or damaged datagrams included.
int netconnectrequest(_ENetHost* host, const uint8_t* bytes, size_t length, uint32_t* data);
