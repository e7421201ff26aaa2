// Fuzz entry point for game messages: every decoder of both directions and
// the master-server info get the bytes. Whatever a decoder accepts must
// encode within the message size limit and decode again to the same message:
// decode, encode, decode and encode once more give the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "net/master.h"
#include "net/messages.h"

namespace {

template <typename M>
void roundtrip(const char* what, const std::vector<uint8_t>& bytes, int (*decode)(const uint8_t*, size_t, M*),
               size_t (*encode)(const M&, uint8_t*))
{
    M first{};
    if (!decode(bytes.data(), bytes.size(), &first))
        return;
    uint8_t once[MESSAGE_MAX_BYTES + 64], twice[MESSAGE_MAX_BYTES + 64];
    size_t n = encode(first, once);
    M second{};
    if (n == 0 || n > MESSAGE_MAX_BYTES || !decode(once, n, &second)) {
        fprintf(stderr, "%s: an accepted message does not encode to one that decodes\n", what);
        abort();
    }
    size_t m = encode(second, twice);
    if (m != n || memcmp(once, twice, n) != 0) {
        fprintf(stderr, "%s: decode, encode, decode changed the message\n", what);
        abort();
    }
}

} // namespace

#define ROUNDTRIP(decode, encode) roundtrip(#decode, bytes, decode, encode)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exactly sized copy, so that a read past the end is caught.
    const std::vector<uint8_t> bytes(data, data + size);
    // Client to server.
    ROUNDTRIP(decodeclientposition, encodeclientposition);
    ROUNDTRIP(decodeclientorientation, encodeclientorientation);
    ROUNDTRIP(decodemovekeys, encodemovekeys);
    ROUNDTRIP(decodeactionkeys, encodeactionkeys);
    ROUNDTRIP(decodehit, encodehit);
    ROUNDTRIP(decodeclientgrenade, encodeclientgrenade);
    ROUNDTRIP(decodetool, encodetool);
    ROUNDTRIP(decodeblockcolor, encodeblockcolor);
    ROUNDTRIP(decodejoin, encodejoin);
    ROUNDTRIP(decodesetupchange, encodesetupchange);
    ROUNDTRIP(decodeblockaction, encodeblockaction);
    ROUNDTRIP(decodechat, encodechat);
    // Server to client.
    ROUNDTRIP(decodeposition, encodeposition);
    ROUNDTRIP(decodeorientation, encodeorientation);
    ROUNDTRIP(decodemovekeysrelay, encodemovekeysrelay);
    ROUNDTRIP(decodeactionkeysrelay, encodeactionkeysrelay);
    ROUNDTRIP(decodetoolrelay, encodetoolrelay);
    ROUNDTRIP(decodehealth, encodehealth);
    ROUNDTRIP(decodegrenade, encodegrenade);
    ROUNDTRIP(decodeblockcolorrelay, encodeblockcolorrelay);
    ROUNDTRIP(decodeweaponchange, encodeweaponchange);
    ROUNDTRIP(decodeplayerrecord, encodeplayerrecord);
    ROUNDTRIP(decodeobjective, encodeobjective);
    ROUNDTRIP(decodespawn, encodespawn);
    ROUNDTRIP(decodeblockactionrelay, encodeblockactionrelay);
    ROUNDTRIP(decodegamestate, encodegamestate);
    ROUNDTRIP(decodeplayerleft, encodeplayerleft);
    ROUNDTRIP(decodekill, encodekill);
    ROUNDTRIP(decodeserverchat, encodeserverchat);
    // Server to master server.
    ROUNDTRIP(decodemasterinfo, encodemasterinfo);
    return 0;
}
