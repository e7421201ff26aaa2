/*
 * Finds the format and the samples of a WAV file held in memory, without copying sample data.
 * wavparse checks only that the chunks fit the buffer and come in a usable order; whether the
 * format can be played is left to wavplayable, which should be asked before the fields are relied
 * on.
 */
#include "platform/wav.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr size_t RIFF_HEADER_BYTES = 12;
constexpr size_t CHUNK_HEADER_BYTES = 8;
constexpr size_t PCM_FORMAT_BYTES = 16;
constexpr int MAX_CHUNK_HEADERS = 16;

uint16_t read16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

uint32_t read32(const uint8_t* p)
{
    // Each byte is widened before the shift: as an int, a top byte of 0x80 or more would not fit
    // once shifted by 24.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Answers 0 so that wavparse can return it directly. A null problem is allowed, and a long reason
// is cut to fit.
int refuse(char* problem, int problemsize, const char* text)
{
    if (problem && problemsize > 0)
        snprintf(problem, size_t(problemsize), "%s", text);
    return 0;
}

}  // namespace

int wavparse(const uint8_t* bytes, size_t length, WavSound* out, char* problem, int problemsize)
{
    if (length < RIFF_HEADER_BYTES)
        return refuse(problem, problemsize, "file shorter than its RIFF header");
    // Positions and sizes are 64-bit: a 32-bit chunk size plus its padding
    // cannot wrap around.
    uint64_t pos = RIFF_HEADER_BYTES;
    bool haveformat = false;
    WavSound sound{};
    for (int chunk = 0; chunk < MAX_CHUNK_HEADERS; chunk++) {
        // pos never exceeds length, because each skip is checked against the bytes left; otherwise
        // this unsigned subtraction would wrap.
        if (length - pos < CHUNK_HEADER_BYTES)
            return refuse(problem, problemsize, "file ends before the \"data\" chunk");
        const uint8_t* header = bytes + pos;
        uint64_t size = read32(header + 4);
        pos += CHUNK_HEADER_BYTES;
        uint64_t left = length - pos;
        if (memcmp(header, "fmt ", 4) == 0) {
            if (size < PCM_FORMAT_BYTES)
                return refuse(problem, problemsize, "\"fmt \" chunk shorter than a PCM format");
            // The format plus the rest of the chunk, padded to an even length.
            uint64_t skip = PCM_FORMAT_BYTES + ((size - 15) & ~uint64_t(1));
            // Size 16 skips 16 bytes, 17 and 18 both skip 18. The check also covers the 16 format
            // bytes read below.
            if (skip > left)
                return refuse(problem, problemsize, "\"fmt \" chunk runs past the end of the file");
            const uint8_t* f = bytes + pos;
            sound.formattag = read16(f);
            sound.channels = read16(f + 2);
            sound.samplerate = read32(f + 4);
            sound.byterate = read32(f + 8);
            sound.blockalign = read16(f + 12);
            sound.bitspersample = read16(f + 14);
            haveformat = true;
            pos += skip;
        } else if (memcmp(header, "data", 4) == 0) {
            if (!haveformat)
                return refuse(problem, problemsize, "\"data\" chunk before any \"fmt \" chunk");
            // The size is taken without padding, so an odd-sized last chunk needs no pad byte.
            if (size > left)
                return refuse(problem, problemsize, "\"data\" chunk runs past the end of the file");
            sound.dataoffset = size_t(pos);
            sound.datalength = size_t(size);
            *out = sound;
            // Parsing ends at the first "data" chunk. On every failure *out stays untouched.
            return 1;
        } else {
            // Rounds up to even: 5 skips 6, 6 skips 6.
            uint64_t skip = (size + 1) & ~uint64_t(1);
            if (skip > left)
                return refuse(problem, problemsize, "chunk runs past the end of the file");
            pos += skip;
        }
    }
    return refuse(problem, problemsize, "no \"data\" chunk within the first 16 chunks");
}

int wavplayable(const WavSound* s)
{
    if (s->formattag != 1 || (s->channels != 1 && s->channels != 2))
        return 0;
    if (s->bitspersample != 8 && s->bitspersample != 16)
        return 0;
    // 16-bit stereo needs 2 * 16 / 8 = 4 bytes per frame. A sound that passes has a non-zero
    // blockalign, which loadwav divides by.
    return s->samplerate != 0 && s->blockalign == s->channels * s->bitspersample / 8;
}
