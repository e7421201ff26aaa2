/*
 * Parses a raw datagram the way ENet lays it out, header first, then commands decompressed if
 * flagged, and writes the data value only after every check has passed.
 */
#include "net/connectrequest.h"

#include <enet/enet.h>
#include <cstring>

int netconnectrequest(ENetHost* host, const uint8_t* bytes, size_t length, uint32_t* data)
{
    // The header: the peer id with the flags and session bits, then the
    // sending time when flagged. A connect names no peer yet.
    if (length < 2)
        return 0;
    uint16_t peerid = uint16_t(bytes[0] << 8 | bytes[1]);
    // The top four bits are flags and session, the low twelve the peer id: bytes 8F FF give the
    // sent-time flag and id 0xFFF, which a connect carries.
    uint16_t flags = peerid & ENET_PROTOCOL_HEADER_FLAG_MASK;
    peerid &= ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
    size_t header = flags & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME ? 4 : 2;
    // The checksum lengthens the header, so with a sending time as well the first command starts
    // at byte 8.
    if (host->checksum)
        header += 4;
    if (peerid != ENET_PROTOCOL_MAXIMUM_PEER_ID || length <= header)
        return 0;
    const uint8_t* commands = bytes + header;
    size_t size = length - header;
    uint8_t plain[ENET_PROTOCOL_MAXIMUM_MTU];
    if (flags & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) {
        if (!host->compressor.context || !host->compressor.decompress)
            return 0;
        size = host->compressor.decompress(host->compressor.context, commands, size, plain, sizeof plain);
        if (size == 0)
            return 0;
        commands = plain;
    }
    ENetProtocolConnect connect;
    if (size < sizeof connect)
        return 0;
    memcpy(&connect, commands, sizeof connect);
    if ((connect.header.command & ENET_PROTOCOL_COMMAND_MASK) != ENET_PROTOCOL_COMMAND_CONNECT)
        return 0;
    *data = ENET_NET_TO_HOST_32(connect.data);
    return 1;
}
