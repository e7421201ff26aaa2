#pragma once
// The demo file: what a server sent to its players during one round, with
// the times, so that a player of it can feed the client's one message path.
//
// A file is a header, then chunks. Each chunk carries its own length and a
// CRC-32, and its payload is zlib-compressed, so a file cut anywhere (a server
// killed mid-round) reads up to its last whole chunk. Chunks come in this
// order: the world at the start (DEMO_CHUNK_WORLD, the VXL bytes), a snapshot
// at time 0 (the players and objects as a joining client learns them), then
// message chunks with a snapshot every 60 s, and an end chunk when the
// recording was closed.
//
// Header (DEMO_HEADER_BYTES, little-endian): magic, u16 format version, u16
// zero, server name (32 bytes, NUL-padded), map name (32), i64 start time in
// Unix seconds, u8 player limit, u8 caplimit, 6 zero bytes, u32 CRC-32 of the
// bytes before it.
//
// Chunk header (DEMO_CHUNK_HEADER_BYTES): u8 type, 3 zero bytes, u32 time in
// milliseconds since the start, u32 stored (compressed) length, u32 raw
// length, u32 CRC-32 of the 16 bytes before it and the stored payload.
//
// Payloads once inflated:
// - world: the map file's bytes (every column in index order);
// - snapshot: u32 column count, then per column u32 index (ascending), u32
//   length and the column's bytes, for every column that differs from the
//   world chunk; then message records (receivers DEMO_EVERYONE): a player
//   record per joined player, the game state (its own slot means nothing
//   here), and each joined player's position, look and, for the dead, a kill
//   without killer. The world at that time is the world chunk with these
//   columns put in.
// - messages: message records;
// - end: nothing.
// A message record is u32 time in milliseconds, u32 receivers (bit i: slot
// i got it), u16 length and the message's bytes (1..MESSAGE_MAX_BYTES), as
// the server sent them. Times never decrease through the file; messages of
// one server tick share their time.
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint8_t DEMO_MAGIC[8] = {'B', 'R', 'K', 'D', 'E', 'M', 'O', '\n'};
constexpr int DEMO_VERSION = 1;
constexpr size_t DEMO_HEADER_BYTES = 96;
constexpr size_t DEMO_CHUNK_HEADER_BYTES = 20;
constexpr size_t DEMO_MESSAGE_HEADER_BYTES = 10;
// Raw payloads are at most this long (a whole map fits with room to spare).
constexpr uint32_t DEMO_CHUNK_RAW_MAX = 20u << 20;
constexpr uint32_t DEMO_EVERYONE = 0xFFFFFFFFu;
constexpr uint32_t DEMO_SNAPSHOT_MS = 60000;

enum DemoChunkType { DEMO_CHUNK_WORLD = 1, DEMO_CHUNK_SNAPSHOT = 2, DEMO_CHUNK_MESSAGES = 3, DEMO_CHUNK_END = 4 };

struct DemoHeader {
    int version;
    char servername[32]; // NUL-terminated
    char mapname[32];
    int64_t starttime;
    int maxplayers;
    int caplimit;
};

// The header's bytes.
void demoheaderbytes(const DemoHeader& header, uint8_t* out);
// Compresses raw and appends the whole chunk to out. 0, or -1 when raw is
// longer than DEMO_CHUNK_RAW_MAX or zlib fails (out is then unchanged).
int demoappendchunk(std::vector<uint8_t>* out, int type, uint32_t timems, const uint8_t* raw, size_t rawlength,
                    int level);
// Appends a message record to a raw payload; a message of no bytes or longer
// than MESSAGE_MAX_BYTES is left out.
void demoappendmessage(std::vector<uint8_t>* raw, uint32_t timems, uint32_t receivers, const uint8_t* bytes,
                       size_t length);
// Appends a column record of a snapshot (the count is written first by the caller).
void demoappendcolumn(std::vector<uint8_t>* raw, uint32_t index, const uint8_t* bytes, size_t length);

// Little-endian words as the file holds them.
inline void demoput32(std::vector<uint8_t>* out, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        out->push_back(uint8_t(v >> (8 * i)));
}
inline uint32_t demoget32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t demoget16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}
