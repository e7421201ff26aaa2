#pragma once
// WAV files built in memory for the tests: a RIFF header and the chunks given.
#include <cstdint>
#include <string>
#include <vector>

struct WavChunk {
    std::string id;                 // four characters
    std::vector<uint8_t> payload;   // padded to an even length when written
    int64_t declaredsize = -1;      // the size field when not the payload's size
};

std::vector<uint8_t> pcmformat(int channels, int rate, int bits, int extrabytes = 0);
std::vector<uint8_t> wavbytes(const std::vector<WavChunk>& chunks);
// A complete PCM file holding samples (interleaved frames).
std::vector<uint8_t> pcmwav(int channels, int rate, int bits, const std::vector<uint8_t>& samples);
std::vector<uint8_t> pcm16samples(const std::vector<int16_t>& values);
