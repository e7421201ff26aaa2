#pragma once
// The compressor of every host: ENet's range coder, except that a datagram
// larger than NET_COMPRESS_MAX_BYTES leaves as it is. ENet marks compression
// in each datagram's header and decodes only marked ones, so a host with the
// plain range coder reads both kinds, and this host reads what such a host
// sends.
//
// Why: what fills datagrams to the MTU is the bulk of a map transfer, which
// the range coder takes at about 13 MB/s of one core. A join's 2.1 MB cost the
// server's tick thread some 160 ms, eight joins at once over a second; sent
// as they are, those datagrams cost a copy. Game messages come in datagrams
// far below the limit and are compressed as before.
#include <cstddef>

struct _ENetHost;

constexpr size_t NET_COMPRESS_MAX_BYTES = 1024;

// Installs the compressor on the host. 0 on success; -1 when its coder
// cannot be made (the host is then left without compression).
int nethostcompress(_ENetHost* host);
