// The processor feature word the client checks at start and the renderer
// reads: the standard feature flags, with the 3DNow! bits filled in.
#include "platform/window.h"

#include <cpuid.h>

#include <cstring>

namespace {

constexpr uint32_t MMX_EXTENSIONS = 1u << 22;
constexpr uint32_t SSE = 1u << 25;
constexpr uint32_t AMD_3DNOW_EXTENSIONS = 1u << 30;
constexpr uint32_t AMD_3DNOW = 1u << 31;

uint32_t readcpufeatures()
{
    unsigned a, b, c, d;
    if (!__get_cpuid(0, &a, &b, &c, &d) || a == 0)
        return 0;
    char vendor[12];
    memcpy(vendor, &b, 4);
    memcpy(vendor + 4, &d, 4);
    memcpy(vendor + 8, &c, 4);
    bool amd = memcmp(vendor, "AuthenticAMD", 12) == 0;
    __cpuid(1, a, b, c, d);
    uint32_t features = d & ~(MMX_EXTENSIONS | AMD_3DNOW_EXTENSIONS);
    if (unsigned(__get_cpuid_max(0x80000000, nullptr)) >= 0x80000001u) {
        __cpuid(0x80000001, a, b, c, d);
        features |= d & AMD_3DNOW;
        if (amd)
            features |= d & (MMX_EXTENSIONS | AMD_3DNOW_EXTENSIONS);
    }
    if (features & SSE)
        features |= MMX_EXTENSIONS;
    return features;
}

}  // namespace

uint32_t cpufeatures()
{
    static const uint32_t features = readcpufeatures();
    return features;
}
