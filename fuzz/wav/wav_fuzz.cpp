// Fuzz entry point for the WAV reader: the input is the file. A file that
// loads has its samples inside it, after a chunk header; a refusal says why,
// within the buffer given for the reason.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/wav.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact copy, so that the sanitizer sees any read past the end.
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size ? size : 1]);
    if (size)
        memcpy(bytes.get(), data, size);
    WavSound sound;
    char problem[40];
    memset(problem, 0x5A, sizeof problem);
    const int problemsize = 32;
    int loaded = wavparse(bytes.get(), size, &sound, problem, problemsize);
    if (loaded == 1) {
        if (sound.dataoffset < 20 || sound.dataoffset > size || sound.datalength > size - sound.dataoffset)
            abort();
        wavplayable(&sound);
    } else if (loaded == 0) {
        if (problem[0] == 0 || strnlen(problem, problemsize) >= size_t(problemsize))
            abort();
    } else {
        abort();
    }
    for (size_t i = problemsize; i < sizeof problem; i++)
        if (problem[i] != 0x5A)
            abort();  // nothing written past the reason's buffer
    return 0;
}
