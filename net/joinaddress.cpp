// Reading the server a player names: HOST[:PORT] or the older numbered form.
#include "net/joinaddress.h"

#include "net/gameport.h"

#include <cstdio>
#include <cstring>

#include <enet/enet.h>

namespace {

constexpr size_t OLD_PREFIX_CHARS = 6;
constexpr size_t OLD_NUMBER_MAX_CHARS = 11; // what the older reader looks at, a final '/' included

// Six characters ending in ':' or '/', then digits and perhaps one final '/'.
bool oldform(const char* text)
{
    size_t length = strlen(text);
    if (length <= OLD_PREFIX_CHARS || (text[OLD_PREFIX_CHARS - 1] != ':' && text[OLD_PREFIX_CHARS - 1] != '/'))
        return false;
    size_t end = text[length - 1] == '/' ? length - 1 : length;
    if (end == OLD_PREFIX_CHARS)
        return false;
    for (size_t i = OLD_PREFIX_CHARS; i < end; i++)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

// The older reader: at most 11 characters, a final '/' dropped, the digits
// up to the first other character, wrapping at 32 bits.
uint32_t oldnumber(const char* digits)
{
    size_t n = strnlen(digits, OLD_NUMBER_MAX_CHARS);
    if (n > 0 && digits[n - 1] == '/')
        n--;
    uint32_t value = 0;
    for (size_t i = 0; i < n && digits[i] >= '0' && digits[i] <= '9'; i++)
        value = value * 10 + uint32_t(digits[i] - '0');
    return value;
}

} // namespace

JoinAddressStatus joinaddressparse(const char* text, uint16_t defaultport, JoinAddress* out)
{
    *out = {};
    out->port = defaultport;
    if (!text || !*text)
        return JOIN_ADDRESS_EMPTY;
    if (oldform(text)) {
        // A number read as the little-endian bytes a.b.c.d is the address in
        // network byte order on this little-endian machine.
        out->address = oldnumber(text + OLD_PREFIX_CHARS);
        return JOIN_ADDRESS_OK;
    }
    const char* colon = strrchr(text, ':');
    size_t hostchars = colon ? size_t(colon - text) : strlen(text);
    if (hostchars == 0)
        return JOIN_ADDRESS_EMPTY;
    if (hostchars >= sizeof out->host)
        return JOIN_ADDRESS_UNKNOWN_HOST;
    if (colon && !parsegameport(colon + 1, &out->port))
        return JOIN_ADDRESS_BAD_PORT;
    memcpy(out->host, text, hostchars);
    out->host[hostchars] = 0;
    return JOIN_ADDRESS_OK;
}

JoinAddressStatus joinaddressresolve(const char* text, uint16_t defaultport, JoinAddress* out)
{
    JoinAddressStatus status = joinaddressparse(text, defaultport, out);
    if (status != JOIN_ADDRESS_OK || !out->host[0])
        return status;
    ENetAddress address;
    if (enet_address_set_host_ip(&address, out->host) != 0 && enet_address_set_host(&address, out->host) != 0)
        return JOIN_ADDRESS_UNKNOWN_HOST;
    out->address = address.host;
    return JOIN_ADDRESS_OK;
}

const char* joinaddressproblem(JoinAddressStatus status)
{
    switch (status) {
    case JOIN_ADDRESS_EMPTY:
        return "No server named: give HOST or HOST:PORT";
    case JOIN_ADDRESS_BAD_PORT:
        return "The port after ':' must be a number 1..65535";
    case JOIN_ADDRESS_UNKNOWN_HOST:
        return "No IPv4 address found for that server name";
    default:
        return "";
    }
}
