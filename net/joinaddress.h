#pragma once
// The server a player names on the command line: HOST[:PORT], a host name or
// a dotted IPv4 address with an optional port, or the older form of six
// characters ending in ':' or '/' ("brick:") followed by the IPv4 address as
// one decimal number, a + 256 b + 65536 c + 16777216 d for a.b.c.d, and an
// optional final '/'. The older form names no port.
#include <cstdint>

enum JoinAddressStatus {
    JOIN_ADDRESS_OK,
    JOIN_ADDRESS_EMPTY,        // no text, or no host before the port
    JOIN_ADDRESS_BAD_PORT,     // a ':' not followed by a port number 1..65535
    JOIN_ADDRESS_UNKNOWN_HOST, // the name does not resolve to an IPv4 address
};

struct JoinAddress {
    char host[256]; // the host as written (empty for the older form)
    uint32_t address; // network byte order, once resolved
    uint16_t port;
};

// Splits text into host and port (defaultport when none is written) and, for
// the older form, reads the address. Resolves nothing.
JoinAddressStatus joinaddressparse(const char* text, uint16_t defaultport, JoinAddress* out);
// joinaddressparse, then the host name or dotted address resolved.
JoinAddressStatus joinaddressresolve(const char* text, uint16_t defaultport, JoinAddress* out);
// A line for the user about a status other than JOIN_ADDRESS_OK.
const char* joinaddressproblem(JoinAddressStatus status);
