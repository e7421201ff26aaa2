#pragma once
// The one description of every game message. Each message is a list of forms
// (a weapon change and a team change are two forms of MSG_PLAYERSETUP); each
// form names the bits of byte 0 and the first word that identify it, its
// exact length (or the length before its text), and its fields: where each
// lies on the wire and which member of the record it fills. The encoders and
// decoders of net/messages.h run over these tables; nothing else in the
// programs reads or writes message bytes.
#include <cstddef>
#include <cstdint>

enum FieldKind : uint8_t {
    FIELD_BITS,   // bits first..first+width of the little-endian value of size bytes at at
    FIELD_SIGNED, // written like FIELD_BITS; read from the signed 32-bit word at at,
                  // shifted right by first, so a set top bit reads as negative
    FIELD_SLOT,   // the byte at at: a player slot, refused above 31
    FIELD_FLOAT,  // a 32-bit float at at
    FIELD_TEXT,   // the text from at: at most width characters and a NUL
    FIELD_SET,    // nothing on the wire: decoding sets the member to value
};

// How a form's text ends. A server reads a client's name or chat line up to
// its NUL or the end of the packet (TEXT_NUL_OR_END); a client takes only a
// server message whose text ends with the packet, at its first NUL, within its
// limit (TEXT_EXACT); TEXT_NUL asks for a NUL anywhere in the packet.
enum TextEnd : uint8_t { TEXT_NUL, TEXT_NUL_OR_END, TEXT_EXACT };

// A condition on an int member of the record.
enum CondOp : uint8_t { COND_ALWAYS, COND_EQUAL, COND_AT_LEAST };
struct FieldCond {
    CondOp op;
    uint16_t member;
    int value;
};

struct FieldLayout {
    FieldKind kind;
    uint8_t at;    // byte offset of the field or of its container
    uint8_t size;  // bytes of the container (FIELD_BITS, FIELD_SIGNED)
    uint8_t first; // first bit in the container
    uint8_t width; // bits, or the text's character limit
    int value;     // added when read and taken off when written; FIELD_SET: the value
    uint16_t member; // byte offset of the member in the record
    FieldCond when;  // the field is present only when this holds (decoded fields come first)
};

struct FormLayout {
    const char* name;
    uint32_t tagmask, tagvalue; // bits of the first word (bytes 0..3) that identify the form
    uint8_t length;             // exact length; with a text, the bytes before it
    TextEnd textend;            // meaningful only when a field is a text
    FieldCond encodewhen[2];    // the encoder takes the first form whose conditions hold
    const FieldLayout* fields;
    uint8_t fieldcount;
};

enum MessageDirection : uint8_t { TO_SERVER, TO_CLIENT };

struct MessageLayout {
    const char* name;
    MessageDirection direction;
    int id;
    size_t recordsize;
    const FormLayout* forms;
    int formcount;
};

// Every message of each direction.
extern const MessageLayout* const TO_SERVER_LAYOUTS[];
extern const int TO_SERVER_LAYOUT_COUNT;
extern const MessageLayout* const TO_CLIENT_LAYOUTS[];
extern const int TO_CLIENT_LAYOUT_COUNT;

// The form the encoder uses for the record, nullptr when none fits.
const FormLayout* messageform(const MessageLayout& layout, const void* record);
// Writes the record's bytes (out holds MESSAGE_MAX_BYTES): the exact length,
// or 0 when no form fits. Fields are masked to their widths, texts cut.
size_t messageencode(const MessageLayout& layout, const void* record, uint8_t* out);
// 1 with the record filled from the first form the packet matches in tag and
// length with every slot in range and every text ended as its form requires;
// 0 otherwise (the record is then undefined). Nothing past length is read.
int messagedecode(const MessageLayout& layout, const uint8_t* bytes, size_t length, void* record);
// A form alone, for tests and fuzzers.
size_t formencode(const FormLayout& form, const void* record, uint8_t* out);
int formdecode(const FormLayout& form, const uint8_t* bytes, size_t length, void* record, size_t recordsize);
int condholds(const FieldCond& c, const void* record);
