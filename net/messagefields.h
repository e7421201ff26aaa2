#pragma once
// Shorthands for writing the message descriptions (net/clienttoserver.cpp,
// net/servertoclient.cpp). Inside a description R names the record type and
// AT(member) its member's offset.
#include <cstddef>

#include "net/messages.h"
#include "net/messagelayout.h"

#define AT(member) uint16_t(offsetof(R, member))

namespace fields {

constexpr FieldCond ALWAYS{COND_ALWAYS, 0, 0};

constexpr FieldCond equal(uint16_t member, int value)
{
    return {COND_EQUAL, member, value};
}

constexpr FieldCond atleast(uint16_t member, int value)
{
    return {COND_AT_LEAST, member, value};
}

// Bits first..first+width of the size-byte little-endian value at byte at;
// bias is added when read (an offset such as y - 128 on the wire).
constexpr FieldLayout bits(int at, int size, int first, int width, uint16_t member, int bias = 0,
                         FieldCond when = ALWAYS)
{
    return {FIELD_BITS, uint8_t(at), uint8_t(size), uint8_t(first), uint8_t(width), bias, member, when};
}

// Bits of byte 0.
constexpr FieldLayout head(int first, int width, uint16_t member)
{
    return bits(0, 1, first, width, member);
}

// The rest of the word from bit first, read as a signed value.
constexpr FieldLayout signedtop(int first, int width, uint16_t member)
{
    return {FIELD_SIGNED, 0, 4, uint8_t(first), uint8_t(width), 0, member, ALWAYS};
}

constexpr FieldLayout slot(int at, uint16_t member, FieldCond when = ALWAYS)
{
    return {FIELD_SLOT, uint8_t(at), 1, 0, 8, 0, member, when};
}

constexpr FieldLayout real(int at, uint16_t member)
{
    return {FIELD_FLOAT, uint8_t(at), 4, 0, 32, 0, member, ALWAYS};
}

constexpr FieldLayout text(int at, int maxchars, uint16_t member)
{
    return {FIELD_TEXT, uint8_t(at), 0, 0, uint8_t(maxchars), 0, member, ALWAYS};
}

constexpr FieldLayout set(uint16_t member, int value)
{
    return {FIELD_SET, 0, 0, 0, 0, value, member, ALWAYS};
}

template <size_t N>
constexpr FormLayout form(const char* name, uint32_t tagmask, uint32_t tagvalue, int length,
                        const FieldLayout (&list)[N], FieldCond when = ALWAYS, FieldCond also = ALWAYS,
                        TextEnd textend = TEXT_NUL)
{
    return {name, tagmask, tagvalue, uint8_t(length), textend, {when, also}, list, uint8_t(N)};
}

template <typename Record, size_t N>
constexpr MessageLayout message(const char* name, MessageDirection direction, int id, const FormLayout (&list)[N])
{
    return {name, direction, id, sizeof(Record), list, int(N)};
}

} // namespace fields

// The named encoder and decoder of a record over its description.
#define MESSAGE_CODEC(encoder, decoder, Record, layout)                                                                \
    size_t encoder(const Record& m, uint8_t* out)                                                                  \
    {                                                                                                              \
        return messageencode(layout, &m, out);                                                                       \
    }                                                                                                              \
    int decoder(const uint8_t* bytes, size_t length, Record* m)                                                    \
    {                                                                                                              \
        return messagedecode(layout, bytes, length, m);                                                              \
    }
