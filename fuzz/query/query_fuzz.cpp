// Fuzz entry point for the server query: the bytes go to the server's
// request decoder and to the asking side's answer decoder. What a decoder
// accepts must encode to exactly the bytes it came from (both forms have one
// encoding), within the longest answer, and decode again to the same record.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "net/serverquery.h"

namespace {

void fail(const char* what)
{
    fprintf(stderr, "%s\n", what);
    abort();
}

void checkrequest(const std::vector<uint8_t>& bytes)
{
    uint32_t token;
    uint8_t version;
    if (!decodequeryrequest(bytes.data(), bytes.size(), &token, &version))
        return;
    uint8_t again[QUERY_REQUEST_BYTES];
    if (encodequeryrequest(token, again, version) != bytes.size() || memcmp(again, bytes.data(), bytes.size()) != 0)
        fail("request: an accepted request does not encode to its own bytes");
}

void checkanswer(const std::vector<uint8_t>& bytes)
{
    QueryAnswer first;
    if (!decodequeryanswer(bytes.data(), bytes.size(), &first))
        return;
    uint8_t again[QUERY_ANSWER_MAX_BYTES];
    size_t n = encodequeryanswer(first, again);
    if (n != bytes.size() || memcmp(again, bytes.data(), n) != 0)
        fail("answer: an accepted answer does not encode to its own bytes");
    QueryAnswer second;
    if (!decodequeryanswer(again, n, &second) || encodequeryanswer(second, again) != n)
        fail("answer: decode, encode, decode changed the answer");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exactly sized copy, so that a read past the end is caught.
    const std::vector<uint8_t> bytes(data, data + size);
    checkrequest(bytes);
    checkanswer(bytes);
    return 0;
}
