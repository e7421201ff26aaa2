// Fuzz entry point for the demo reader: the input is the file. Every chunk
// the reader accepts is walked to its last record and column; the reason of
// a stop ends within its buffer; and the world at the end is rebuilt from
// whatever the file holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "demo/demoworld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact copy, so that the sanitizer sees any read past the end.
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size ? size : 1]);
    if (size)
        memcpy(bytes.get(), data, size);
    DemoReader r;
    DemoChunk c;
    if (demoopen(&r, bytes.get(), size)) {
        while (demonext(&r, &c)) {
            size_t at = 0;
            DemoMessage m;
            while (demochunkmessage(c, &at, &m))
                if (m.length == 0 || m.bytes < c.raw.data() || m.bytes + m.length > c.raw.data() + c.raw.size())
                    abort();
            at = 0;
            DemoColumn column;
            uint32_t columns = 0;
            while (demochunkcolumn(c, &at, &column))
                columns++;
            if (columns != c.columncount)
                abort();
        }
        if (r.offset > size || (r.whole && !r.ended))
            abort();
    }
    if (r.why[0] == 0 || strnlen(r.why, sizeof r.why) >= sizeof r.why)
        abort();
    static DemoWorldReplay replay;
    char why[200];
    if (!demoworldat(bytes.get(), size, UINT32_MAX, &replay, why, sizeof why) && why[0] == 0)
        abort();
    return 0;
}
