// The encoder and decoder that every message description runs through.
#include "net/messagelayout.h"

#include <cstring>

#include "net/wire.h"

namespace {

// Shifting a 32-bit value by 32 is undefined, so full width has its own case. Width 5 gives 0x1F,
// width 0 gives 0.
uint32_t widthmask(int width)
{
    return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1;
}

// Goes from the highest byte down, so the bytes 34 12 with size 2 give 0x1234. Size 0 gives 0, and
// size must stay within 4 to fit the result.
uint32_t readle(const uint8_t* p, int size)
{
    uint32_t v = 0;
    for (int i = size - 1; i >= 0; i--)
        v = v << 8 | p[i];
    return v;
}

void writele(uint8_t* p, int size, uint32_t v)
{
    for (int i = 0; i < size; i++)
        p[i] = uint8_t(v >> (8 * i));
}

// The record is untyped here, so memcpy avoids aliasing and alignment trouble. The member must be
// four bytes wide; a uint32_t such as blockcolor passes through with its bits unchanged.
int readint(const void* record, uint16_t member)
{
    int v;
    memcpy(&v, static_cast<const uint8_t*>(record) + member, sizeof v);
    return v;
}

void writeint(void* record, uint16_t member, int v)
{
    memcpy(static_cast<uint8_t*>(record) + member, &v, sizeof v);
}

// The first word as far as the packet reaches; missing bytes read as 0.
uint32_t firstword(const uint8_t* bytes, size_t length)
{
    return readle(bytes, length < 4 ? int(length) : 4);
}

void encodefield(const FieldLayout& f, const void* record, uint8_t* out, size_t* length)
{
    const uint8_t* member = static_cast<const uint8_t*>(record) + f.member;
    switch (f.kind) {
    case FIELD_BITS:
    case FIELD_SIGNED: {
        // The bias comes off before the mask: 200 with bias 128 travels as 72. The OR lets several
        // fields share one container, which works because formencode zeroed the buffer first.
        uint32_t value = (uint32_t(readint(record, f.member) - f.value) & widthmask(f.width)) << f.first;
        writele(out + f.at, f.size, readle(out + f.at, f.size) | value);
        break;
    }
    case FIELD_SLOT:
        out[f.at] = uint8_t(readint(record, f.member));
        break;
    case FIELD_FLOAT: {
        float v;
        memcpy(&v, member, sizeof v);
        wirewritefloat(out + f.at, v);
        break;
    }
    // A text makes the length variable, so this replaces the fixed length that formencode started
    // with.
    case FIELD_TEXT:
        *length = f.at + wirewritetext(out + f.at, reinterpret_cast<const char*>(member), f.width);
        break;
    case FIELD_SET:
        break;
    }
}

int decodefield(const FieldLayout& f, TextEnd textend, const uint8_t* bytes, size_t length, void* record)
{
    uint8_t* member = static_cast<uint8_t*>(record) + f.member;
    switch (f.kind) {
    case FIELD_BITS:
        writeint(record, f.member, int((readle(bytes + f.at, f.size) >> f.first) & widthmask(f.width)) + f.value);
        return 1;
    case FIELD_SIGNED:
        // No mask is applied, so the field must reach bit 31 or its upper neighbours would leak
        // into the value. A top byte of 0xFF with first 24 reads as -1.
        writeint(record, f.member, (int32_t(wireread32(bytes + f.at)) >> f.first) + f.value);
        return 1;
    case FIELD_SLOT:
        if (!wireslotok(bytes[f.at]))
            return 0;
        writeint(record, f.member, bytes[f.at]);
        return 1;
    case FIELD_FLOAT: {
        float v = wirereadfloat(bytes + f.at);
        memcpy(member, &v, sizeof v);
        return 1;
    }
    case FIELD_TEXT: {
        char* text = reinterpret_cast<char*>(member);
        if (textend == TEXT_EXACT) {
            // The packet ends with the text's one NUL, the text within its limit.
            if (length <= f.at || length - f.at - 1 > f.width ||
                memchr(bytes + f.at, 0, length - f.at) != bytes + length - 1)
                return 0;
            // The copy takes the NUL too: a text at 6 in a packet of 10 copies four bytes, so the
            // member needs width + 1 bytes.
            memcpy(text, bytes + f.at, length - f.at);
            return 1;
        }
        if (wirereadtext(bytes, length, f.at, text, f.width))
            return 1;
        // Past this test f.at is below length, so the unsigned subtractions below cannot wrap.
        if (textend != TEXT_NUL_OR_END || f.at >= length)
            return 0;
        // No NUL: the text is the rest of the packet, cut to its limit.
        size_t n = length - f.at < f.width ? length - f.at : f.width;
        memcpy(text, bytes + f.at, n);
        text[n] = 0;
        return 1;
    }
    case FIELD_SET:
        writeint(record, f.member, f.value);
        return 1;
    }
    return 0;
}

int hastext(const FormLayout& form)
{
    for (int i = 0; i < form.fieldcount; i++)
        if (form.fields[i].kind == FIELD_TEXT)
            return 1;
    return 0;
}

} // namespace

int condholds(const FieldCond& c, const void* record)
{
    switch (c.op) {
    case COND_ALWAYS:
        return 1;
    case COND_EQUAL:
        return readint(record, c.member) == c.value;
    case COND_AT_LEAST:
        return readint(record, c.member) >= c.value;
    }
    return 0;
}

size_t formencode(const FormLayout& form, const void* record, uint8_t* out)
{
    memset(out, 0, form.length);
    size_t length = form.length;
    // The tag goes in first and fields are ORed over it, so a field overlapping the tag must hold
    // the same bits. Cutting it to the form's length keeps a one-byte form from touching byte 1.
    writele(out, form.length < 4 ? form.length : 4, form.tagvalue);
    for (int i = 0; i < form.fieldcount; i++)
        if (condholds(form.fields[i].when, record))
            encodefield(form.fields[i], record, out, &length);
    return length;
}

int formdecode(const FormLayout& form, const uint8_t* bytes, size_t length, void* record, size_t recordsize)
{
    // A text needs at least its NUL, or one character where it may end with the packet.
    if (hastext(form) ? length < size_t(form.length) + 1 : length != form.length)
        return 0;
    if ((firstword(bytes, length) & form.tagmask) != form.tagvalue)
        return 0;
    // Members the form doesn't carry therefore read as 0. Conditions look at the record as decoded
    // so far, so a field must stand after the one its condition reads.
    memset(record, 0, recordsize);
    for (int i = 0; i < form.fieldcount; i++)
        if (condholds(form.fields[i].when, record) && !decodefield(form.fields[i], form.textend, bytes, length, record))
            return 0;
    return 1;
}

// The first match wins, so a form without conditions belongs last, where it catches what the
// earlier ones refused.
const FormLayout* messageform(const MessageLayout& layout, const void* record)
{
    for (int i = 0; i < layout.formcount; i++) {
        const FormLayout& form = layout.forms[i];
        if (condholds(form.encodewhen[0], record) && condholds(form.encodewhen[1], record))
            return &form;
    }
    return nullptr;
}

size_t messageencode(const MessageLayout& layout, const void* record, uint8_t* out)
{
    const FormLayout* form = messageform(layout, record);
    return form ? formencode(*form, record, out) : 0;
}

// Forms are tried in table order until one succeeds. Each try that passes the length and tag
// checks clears the record again, so a failed form leaves nothing behind for the next.
int messagedecode(const MessageLayout& layout, const uint8_t* bytes, size_t length, void* record)
{
    if (length == 0)
        return 0;
    for (int i = 0; i < layout.formcount; i++)
        if (formdecode(layout.forms[i], bytes, length, record, layout.recordsize))
            return 1;
    return 0;
}
