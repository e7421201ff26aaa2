// Fuzz entry point: any bytes go through the PNG decoder, which must answer
// 0 or -1 without reading outside the input or writing outside the buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "render/png.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exactly sized copy, so that a read past the end is caught.
    std::vector<uint8_t> bytes(data, data + size);
    static uint32_t buffer[64 * 48];
    int result = pngdecode(bytes.data(), bytes.size(), buffer, 64 * 4, 64, 48);
    if (result != 0 && result != -1)
        abort();
    // A taller and narrower request walks the rows differently.
    static uint32_t tall[7 * 130];
    result = pngdecode(bytes.data(), bytes.size(), tall, 7 * 4, 7, 130);
    if (result != 0 && result != -1)
        abort();
    return 0;
}
