#pragma once
// The WAV files the game plays: a RIFF header, then chunks; "fmt " gives the
// PCM format and "data" the samples. Pure functions over bytes in memory, so
// tools and tests read WAV files without a sound device.
#include <cstddef>
#include <cstdint>

struct WavSound {
    uint16_t formattag;      // 1 = PCM
    uint16_t channels;
    uint32_t samplerate;     // frames per second
    uint32_t byterate;       // average bytes per second
    uint16_t blockalign;     // bytes per frame
    uint16_t bitspersample;
    size_t dataoffset;       // where the samples start in the buffer
    size_t datalength;       // sample bytes, all inside the buffer
};

// Walks the chunks of a WAV file held in bytes[0..length): the first 12
// bytes (the RIFF header) are skipped unchecked, then at most 16 chunk
// headers are examined for "fmt " and "data". 1 on success with *out filled;
// 0 when the file is cut short, a chunk runs past its end, "data" comes
// without "fmt " or not within 16 chunks, with a short reason in problem.
int wavparse(const uint8_t* bytes, size_t length, WavSound* out, char* problem, int problemsize);

// 1 when the sound device can play the format as it is: PCM, mono or
// stereo, 8 or 16 bits, a consistent frame size and a non-zero rate.
int wavplayable(const WavSound* sound);
