// Fuzz entry point for playback: the input is the demo file. A file that
// opens is seeked to its middle, its end and its start, and run tick by tick
// to its end on the client's state; the moment shown never leaves the
// recording, and a refusal says why.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "client/watch/playback.h"
#include "simulation/player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact copy, so that the sanitizer sees any read past the end.
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size ? size : 1]);
    if (size)
        memcpy(bytes.get(), data, size);
    char why[200] = "";
    if (!playbackopen(bytes.get(), size, why, sizeof why)) {
        if (why[0] == 0)
            abort();
        return 0;
    }
    uint32_t end = playback.timeline.endms;
    for (uint32_t at : {end / 2, end, 0u})
        if (!playbackseek(at, why, sizeof why) && why[0] == 0)
            abort();
    playbackrun(UINT32_MAX);
    if (playbackms() > end || !playbackatend())
        abort();
    for (const PlayerState& p : players)
        if (p.connected && (p.team < -1 || p.team > 1))
            abort();
    return 0;
}
