// Fuzz entry point for the reading of ENet connect requests before ENet
// (net/connectrequest.h): any datagram, compressed or not, on a host with the
// range coder as the game host has it. A request it accepts that was not
// compressed must carry its data where ENet's connect command has it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <enet/enet.h>

#include "net/connectrequest.h"

namespace {

ENetHost* fuzzhost()
{
    static ENetHost* host = [] {
        if (enet_initialize() != 0)
            abort();
        ENetHost* h = enet_host_create(nullptr, 1, 1, 0, 0);
        if (!h || enet_host_compress_with_range_coder(h) != 0)
            abort();
        return h;
    }();
    return host;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exactly sized copy, so that a read past the end is caught.
    const std::vector<uint8_t> bytes(data, data + size);
    uint32_t connectdata = 0;
    if (!netconnectrequest(fuzzhost(), bytes.data(), bytes.size(), &connectdata))
        return 0;
    uint16_t flags = uint16_t(bytes[0] << 8 | bytes[1]);
    if (flags & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED)
        return 0;
    size_t at = (flags & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME ? 4 : 2) + offsetof(ENetProtocolConnect, data);
    uint32_t written = uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
    if (written != connectdata) {
        fprintf(stderr, "connect: the data read is not the command's\n");
        abort();
    }
    return 0;
}
