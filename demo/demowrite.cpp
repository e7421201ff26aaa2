// Encoding of demo files: the header, compressed self-checking chunks and the
// records inside them.
#include "demo/demoformat.h"

#include <cstring>
#include <zlib.h>

#include "net/protocol.h"

namespace {

// Writes the low byte first whatever the host's byte order: 0x1234 in 2 bytes becomes 34 12.
void put(uint8_t* at, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; i++)
        at[i] = uint8_t(v >> (8 * i));
}

} // namespace

void demoheaderbytes(const DemoHeader& header, uint8_t* out)
{
    memset(out, 0, DEMO_HEADER_BYTES);
    memcpy(out, DEMO_MAGIC, sizeof DEMO_MAGIC);
    put(out + 8, uint64_t(header.version), 2);
    // At most 31 characters go into each 32-byte name field, so the memset above leaves a
    // terminating zero.
    memcpy(out + 12, header.servername, strnlen(header.servername, 31));
    memcpy(out + 44, header.mapname, strnlen(header.mapname, 31));
    put(out + 76, uint64_t(header.starttime), 8);
    out[84] = uint8_t(header.maxplayers);
    out[85] = uint8_t(header.caplimit);
    // The checksum covers bytes 0 to 91, so it has to be computed after every field is in place.
    put(out + 92, crc32(0, out, 92), 4);
}

int demoappendchunk(std::vector<uint8_t>* out, int type, uint32_t timems, const uint8_t* raw, size_t rawlength,
                    int level)
{
    if (rawlength > DEMO_CHUNK_RAW_MAX)
        return -1;
    size_t start = out->size();
    // Room is made for zlib's worst case, and the vector is cut back once the real size is known.
    uLongf stored = compressBound(uLong(rawlength));
    out->resize(start + DEMO_CHUNK_HEADER_BYTES + stored);
    uint8_t* header = out->data() + start;
    // An empty payload may come with a null raw, so the header's address stands in as a source of
    // which nothing is read.
    if (compress2(header + DEMO_CHUNK_HEADER_BYTES, &stored, rawlength ? raw : header, uLong(rawlength), level) !=
        Z_OK) {
        out->resize(start);
        return -1;
    }
    out->resize(start + DEMO_CHUNK_HEADER_BYTES + stored);
    header = out->data() + start;
    memset(header, 0, DEMO_CHUNK_HEADER_BYTES);
    header[0] = uint8_t(type);
    put(header + 4, timems, 4);
    put(header + 8, stored, 4);
    put(header + 12, rawlength, 4);
    // Runs over the 16 header bytes filled above and then the compressed data, leaving out its own
    // field at 16.
    uLong crc = crc32(0, header, 16);
    crc = crc32(crc, header + DEMO_CHUNK_HEADER_BYTES, uInt(stored));
    put(header + 16, crc, 4);
    return 0;
}

void demoappendmessage(std::vector<uint8_t>* raw, uint32_t timems, uint32_t receivers, const uint8_t* bytes,
                       size_t length)
{
    if (length == 0 || length > MESSAGE_MAX_BYTES)
        return;
    demoput32(raw, timems);
    demoput32(raw, receivers);
    raw->push_back(uint8_t(length));
    raw->push_back(uint8_t(length >> 8));
    raw->insert(raw->end(), bytes, bytes + length);
}

void demoappendcolumn(std::vector<uint8_t>* raw, uint32_t index, const uint8_t* bytes, size_t length)
{
    demoput32(raw, index);
    demoput32(raw, uint32_t(length));
    raw->insert(raw->end(), bytes, bytes + length);
}
