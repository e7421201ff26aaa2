// Round trips of every form of every message, made from the message
// description itself: random records for each form are encoded, decoded and
// encoded again.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>

#include "net/messagelayout.h"
#include "net/protocol.h"

namespace {

// Drives the generic codec from its own layout tables, so a message added there is tested without
// new code here. For each form, randomfield writes values at the member offsets the table gives,
// messageform confirms that they select this form, and the record then goes through messageencode
// and messagedecode. A second test compares the ids in each direction's table with a fixed list.
// Records are raw bytes of RECORD_BYTES, which must be at least the largest recordsize.
constexpr size_t RECORD_BYTES = 256;

// Stands in for any message struct, addressed by member offset. It has to start zeroed: texts get
// their NUL from that, and members a form leaves out must compare equal.
struct Record {
    alignas(8) uint8_t bytes[RECORD_BYTES];
};

void putint(Record& r, uint16_t member, int v)
{
    memcpy(r.bytes + member, &v, sizeof v);
}

// A value the field can carry: within its width, its bias added.
void randomfield(const FieldLayout& f, std::mt19937& rng, Record& r)
{
    switch (f.kind) {
    case FIELD_BITS:
        // With width 8 and value 128, for example, this draws 128 to 383.
        putint(r, f.member, int(rng() & ((1u << f.width) - 1)) + f.value);
        break;
    case FIELD_SIGNED: {
        // A field that reaches bit 31 comes back signed, one below it unsigned.
        bool signedfield = f.first + f.width == 32;
        // A field of width 8 starting at bit 24 reaches bit 31, so its span of 256 gives -128 to
        // 127; starting lower, it gives 0 to 255.
        int span = 1 << f.width;
        int v = int(rng() % uint32_t(span));
        putint(r, f.member, signedfield ? v - span / 2 : v);
        break;
    }
    case FIELD_SLOT:
        putint(r, f.member, int(rng() % 32));
        break;
    case FIELD_FLOAT: {
        // Steps of 1/64 between -1562.5 and 1562.5 are exact in a float, and none is a NaN.
        float v = float(int(rng() % 200001) - 100000) / 64.0f;
        memcpy(r.bytes + f.member, &v, sizeof v);
        break;
    }
    case FIELD_TEXT: {
        // Anything from empty to the full width, in characters 32 to 126, so no NUL falls inside
        // the text.
        size_t n = rng() % (f.width + 1u);
        for (size_t i = 0; i < n; i++)
            r.bytes[f.member + i] = uint8_t(' ' + rng() % 95);
        break;
    }
    case FIELD_SET:
        putint(r, f.member, f.value);
        break;
    }
}

size_t textlength(const FormLayout& form, const Record& r)
{
    for (int i = 0; i < form.fieldcount; i++)
        if (form.fields[i].kind == FIELD_TEXT)
            return strlen(reinterpret_cast<const char*>(r.bytes + form.fields[i].member)) + 1;
    return 0;
}

struct Direction {
    const char* name;
    const MessageLayout* const* layouts;
    int count;
    std::set<int> ids; // the ids this direction carries, map rows apart
};

std::vector<Direction> directions()
{
    return {
        {"to the server", TO_SERVER_LAYOUTS, TO_SERVER_LAYOUT_COUNT, {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 14}},
        {"to a client", TO_CLIENT_LAYOUTS, TO_CLIENT_LAYOUT_COUNT, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
    };
}

TEST(MessageDescription, EveryFormRoundTrips)
{
    std::mt19937 rng(20261218);
    for (const Direction& d : directions()) {
        for (int s = 0; s < d.count; s++) {
            const MessageLayout& layout = *d.layouts[s];
            ASSERT_LE(layout.recordsize, RECORD_BYTES);
            for (int fi = 0; fi < layout.formcount; fi++) {
                const FormLayout& form = layout.forms[fi];
                SCOPED_TRACE(std::string(d.name) + ": " + layout.name + ", " + form.name);
                EXPECT_EQ(int(form.tagvalue & 15), layout.id);
                int tried = 0, checked = 0;
                // Draws that make the encoder pick another form are drawn again.
                while (checked < 50 && tried < 5000) {
                    tried++;
                    Record r{};
                    // Conditions are tested against the record as filled so far, so a member that
                    // a condition reads has to come earlier in the form's field list.
                    for (int i = 0; i < form.fieldcount; i++)
                        if (condholds(form.fields[i].when, r.bytes))
                            randomfield(form.fields[i], rng, r);
                    if (messageform(layout, r.bytes) != &form)
                        continue;
                    checked++;
                    uint8_t wire[MESSAGE_MAX_BYTES];
                    size_t n = messageencode(layout, r.bytes, wire);
                    // A text adds its characters and its NUL, so even an empty one costs a byte.
                    ASSERT_EQ(n, form.length + textlength(form, r));
                    Record back{};
                    ASSERT_TRUE(messagedecode(layout, wire, n, back.bytes));
                    EXPECT_EQ(0, memcmp(r.bytes, back.bytes, layout.recordsize));
                    uint8_t again[MESSAGE_MAX_BYTES];
                    ASSERT_EQ(messageencode(layout, back.bytes, again), n);
                    EXPECT_EQ(0, memcmp(wire, again, n));
                }
                // 50 matches in 5000 draws means that at least about one draw in a hundred must
                // select the form.
                EXPECT_EQ(checked, 50) << "the encoder seldom picks this form";
            }
        }
    }
}

TEST(MessageDescription, EachDirectionDescribesExactlyItsIds)
{
    for (const Direction& d : directions()) {
        std::set<int> described;
        for (int s = 0; s < d.count; s++) {
            EXPECT_EQ(d.layouts[s]->direction, d.name == directions()[0].name ? TO_SERVER : TO_CLIENT)
                << d.layouts[s]->name;
            // Layouts that share an id count once, since this is a set.
            described.insert(d.layouts[s]->id);
        }
        EXPECT_EQ(described, d.ids) << d.name;
    }
}

} // namespace
