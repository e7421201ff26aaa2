#pragma once
// Little-endian field access and NUL-terminated texts inside packets. Readers
// are only called after the caller has checked the packet length.
#include <cstddef>
#include <cstdint>
#include <cstring>

inline uint32_t wireread32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline uint32_t wireread24(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

inline uint32_t wireread16(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

inline void wirewrite32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

inline void wirewrite24(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
}

inline void wirewrite16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

inline float wirereadfloat(const uint8_t* p)
{
    uint32_t bits = wireread32(p);
    float f;
    memcpy(&f, &bits, 4);
    return f;
}

inline void wirewritefloat(uint8_t* p, float f)
{
    uint32_t bits;
    memcpy(&bits, &f, 4);
    wirewrite32(p, bits);
}

// Field of width bits starting at bit first.
inline uint32_t wirebits(uint32_t word, int first, int width)
{
    return (word >> first) & ((1u << width) - 1);
}

inline uint32_t wirefield(int value, int first, int width)
{
    return (uint32_t(value) & ((1u << width) - 1)) << first;
}

// Writes at most maxchars characters of text and a NUL; returns the bytes written.
inline size_t wirewritetext(uint8_t* out, const char* text, size_t maxchars)
{
    size_t n = 0;
    while (n < maxchars && text[n])
        n++;
    memcpy(out, text, n);
    out[n] = 0;
    return n + 1;
}

// Reads the text starting at bytes[start]: 1 if its NUL lies inside the packet,
// with at most maxchars characters copied to out (which holds maxchars + 1);
// 0 for a text that runs off the end.
inline int wirereadtext(const uint8_t* bytes, size_t length, size_t start, char* out, size_t maxchars)
{
    if (start >= length)
        return 0;
    const void* nul = memchr(bytes + start, 0, length - start);
    if (!nul)
        return 0;
    size_t n = size_t(static_cast<const uint8_t*>(nul) - (bytes + start));
    if (n > maxchars)
        n = maxchars;
    memcpy(out, bytes + start, n);
    out[n] = 0;
    return 1;
}

// Byte-wide player slots above 31 are refused.
inline bool wireslotok(uint8_t slot)
{
    return slot < 32;
}

// A packet of at least need bytes whose byte 0 carries id.
inline bool wirehasid(const uint8_t* bytes, size_t length, size_t need, int id)
{
    return length >= need && (bytes[0] & 15) == id;
}
