/*
 * Assembles WAV files in memory, both sound ones and ones that are wrong on purpose. pcmformat
 * makes the payload of a fmt chunk, wavbytes puts headers, padding and the RIFF wrapper around a
 * list of chunks, and pcmwav joins the two for the ordinary case. A chunk may declare a size other
 * than its payload's, which is how tests get files with false sizes.
 */
#include "wavfile.h"

#include <algorithm>

namespace {

// Little-endian, as every WAV field is.
void putfield(std::vector<uint8_t>& out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; i++)
        out.push_back(uint8_t(v >> (8 * i)));
}

void put16(std::vector<uint8_t>& out, uint32_t v)
{
    putfield(out, v, 2);
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    putfield(out, v, 4);
}

}  // namespace

std::vector<uint8_t> pcmformat(int channels, int rate, int bits, int extrabytes)
{
    std::vector<uint8_t> f;
    // Bytes in one frame: 2 channels of 16 bits make 4, and at 22050 Hz a byte rate of 88200.
    int align = channels * bits / 8;
    put16(f, 1);
    put16(f, uint32_t(channels));
    put32(f, uint32_t(rate));
    put32(f, uint32_t(rate * align));
    put16(f, uint32_t(align));
    put16(f, uint32_t(bits));
    for (int i = 0; i < extrabytes; i++)
        f.push_back(0);
    return f;
}

std::vector<uint8_t> wavbytes(const std::vector<WavChunk>& chunks)
{
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    for (const WavChunk& c : chunks) {
        out.insert(out.end(), c.id.begin(), c.id.end());
        // Any negative value means the payload's real size, so a declared size of 0 can still be
        // written.
        put32(out, uint32_t(c.declaredsize >= 0 ? c.declaredsize : int64_t(c.payload.size())));
        out.insert(out.end(), c.payload.begin(), c.payload.end());
        // Padding goes by the real payload, whatever size was declared, and is not counted in the
        // size field.
        if (c.payload.size() & 1)
            out.push_back(0);
    }
    std::vector<uint8_t> riffsize;
    // The RIFF size leaves out its own 8-byte header and replaces the four zeros at offset 4: a
    // 48-byte file stores 40.
    put32(riffsize, uint32_t(out.size() - 8));
    std::copy(riffsize.begin(), riffsize.end(), out.begin() + 4);
    return out;
}

std::vector<uint8_t> pcmwav(int channels, int rate, int bits, const std::vector<uint8_t>& samples)
{
    return wavbytes({{"fmt ", pcmformat(channels, rate, bits)}, {"data", samples}});
}

std::vector<uint8_t> pcm16samples(const std::vector<int16_t>& values)
{
    std::vector<uint8_t> out;
    for (int16_t v : values)
        put16(out, uint16_t(v));
    return out;
}
