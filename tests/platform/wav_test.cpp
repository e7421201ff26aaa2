// The WAV reader on files built here: the chunk walk, its limits and every
// way a file can be cut short or lie about its sizes.
#include "platform/wav.h"
#include "wavfile.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Three bytes is an odd size, so the reader must step over a pad byte after each of these chunks.
std::vector<WavChunk> junk(int count)
{
    return std::vector<WavChunk>(size_t(count), WavChunk{"junk", {1, 2, 3}});
}

std::vector<WavChunk> concat(std::vector<WavChunk> a, const std::vector<WavChunk>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Parses a copy of exactly length bytes on the heap, so that a read past the
// end is caught by the address sanitizer.
int parseexact(const std::vector<uint8_t>& bytes, size_t length, WavSound* out)
{
    // Allocates one byte for length 0, so the reader still gets a pointer to real storage.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[length ? length : 1]);
    std::copy(bytes.begin(), bytes.begin() + ptrdiff_t(length), copy.get());
    char problem[128] = "";
    int ok = wavparse(copy.get(), length, out, problem, sizeof problem);
    if (!ok) {
        EXPECT_NE(problem[0], 0) << "a refusal gives its reason";
    }
    return ok;
}

const std::vector<uint8_t> samples = {10, 20, 30, 40, 50, 60, 70, 80};
const WavChunk fmt16 = {"fmt ", pcmformat(2, 22050, 16)};
const WavChunk data = {"data", samples};

// One file layout and whether the reader must accept it; what labels the failure message.
struct LoadCase {
    const char* what;
    std::vector<WavChunk> chunks;
    bool loads;
};

TEST(WavParse, ChunkLayouts)
{
    // The header limit is tried from both sides: fmt, 14 junk chunks and data make data the 16th
    // header, which loads, while 15 junk chunks make it the 17th, which does not. A third value in
    // a chunk overrides its size field, such as 9 declared for 8 bytes of samples. 0xFFFFFFFF is
    // odd, and rounding it up to even in 32 bits gives 0, so a reader that pads before checking
    // the limit would take the chunk for an empty one.
    const LoadCase cases[] = {
        {"plain fmt and data", {fmt16, data}, true},
        {"18-byte fmt with its extra size field", {{"fmt ", pcmformat(2, 22050, 16, 2)}, data}, true},
        {"17-byte fmt padded to even", {{"fmt ", pcmformat(2, 22050, 16, 1)}, data}, true},
        {"LIST chunk before data", {fmt16, {"LIST", {'I', 'N', 'F', 'O', 'a', 'b'}}, data}, true},
        {"odd-sized chunks before and after fmt", {{"junk", {9}}, fmt16, {"fact", {1, 2, 3}}, data}, true},
        {"data is the 16th header", concat(concat({fmt16}, junk(14)), {data}), true},
        {"16 chunks before data", concat(concat({fmt16}, junk(15)), {data}), false},
        {"17 chunks before data", concat(concat({fmt16}, junk(16)), {data}), false},
        {"no data chunk at all", {fmt16, {"LIST", {1, 2}}}, false},
        {"data without fmt", {data}, false},
        {"data before fmt", {data, fmt16}, false},
        {"fmt shorter than a PCM format", {{"fmt ", {1, 0, 2, 0, 0x22, 0x56}}, data}, false},
        {"data size beyond the file", {fmt16, {"data", samples, 9}}, false},
        {"data size near 4 GiB", {fmt16, {"data", samples, 0xFFFFFFFF}}, false},
        {"other chunk size that wraps when padded", {fmt16, {"junk", {1, 2}, 0xFFFFFFFF}, data}, false},
        {"fmt size that wraps when padded", {{"fmt ", pcmformat(1, 8000, 8), 0xFFFFFFFF}, data}, false},
        {"other chunk running past the end", {fmt16, {"LIST", {1, 2}, 4000}}, false},
    };
    for (const LoadCase& c : cases) {
        std::vector<uint8_t> bytes = wavbytes(c.chunks);
        WavSound sound{};
        EXPECT_EQ(parseexact(bytes, bytes.size(), &sound), c.loads ? 1 : 0) << c.what;
        if (c.loads) {
            ASSERT_EQ(sound.datalength, samples.size()) << c.what;
            // Stops the test here on a bad offset, since the comparison below would otherwise read
            // past the end of the file's bytes.
            ASSERT_LE(sound.dataoffset + sound.datalength, bytes.size()) << c.what;
            EXPECT_TRUE(std::equal(samples.begin(), samples.end(), bytes.begin() + ptrdiff_t(sound.dataoffset)))
                << c.what;
        }
    }
}

TEST(WavParse, FormatFieldsAsWritten)
{
    // The data offset is 12 bytes of RIFF header, 8 + 16 for the fmt chunk and 8 for the data
    // header, 44 in all. Three samples are followed by a pad byte, which must not be counted in
    // datalength.
    std::vector<uint8_t> bytes = pcmwav(1, 11025, 8, {1, 2, 3});
    WavSound s{};
    ASSERT_EQ(parseexact(bytes, bytes.size(), &s), 1);
    EXPECT_EQ(s.formattag, 1);
    EXPECT_EQ(s.channels, 1);
    EXPECT_EQ(s.samplerate, 11025u);
    EXPECT_EQ(s.byterate, 11025u);
    EXPECT_EQ(s.blockalign, 1);
    EXPECT_EQ(s.bitspersample, 8);
    EXPECT_EQ(s.dataoffset, 44u);
    EXPECT_EQ(s.datalength, 3u);
}

TEST(WavParse, EveryTruncationFails)
{
    // Combines a padded chunk, an 18-byte fmt and a skipped LIST, so the cuts fall in headers,
    // payloads and padding alike. The samples have an even length and end the file without a pad
    // byte, so even the last cut takes a byte of sound.
    std::vector<uint8_t> bytes = wavbytes({{"junk", {7}}, {"fmt ", pcmformat(2, 22050, 16, 2)},
                                           {"LIST", {1, 2, 3, 4}}, data});
    WavSound s{};
    // The whole file must load first; otherwise the refusals below would prove nothing about the
    // cuts.
    ASSERT_EQ(parseexact(bytes, bytes.size(), &s), 1);
    for (size_t length = 0; length < bytes.size(); length++)
        EXPECT_EQ(parseexact(bytes, length, &s), 0) << "cut at " << length;
}

TEST(WavParse, ProblemTextFitsItsBuffer)
{
    std::vector<uint8_t> bytes = wavbytes({data});
    WavSound s{};
    char problem[8];
    // The buffer has 8 bytes but only 4 are declared. The reason must be cut to three characters
    // and a zero at index 3, and the x at index 4 shows that nothing was written beyond.
    memset(problem, 'x', sizeof problem);
    EXPECT_EQ(wavparse(bytes.data(), bytes.size(), &s, problem, 4), 0);
    EXPECT_EQ(problem[3], 0);
    EXPECT_EQ(problem[4], 'x');
    // A caller that wants no reason may pass a null buffer with size 0.
    EXPECT_EQ(wavparse(bytes.data(), bytes.size(), &s, nullptr, 0), 0);
}

// A playable format has a frame size of channels * bits / 8: 2 * 16 / 8 = 4 in the second row. The
// row with 2 channels, 16 bits and a frame size of 2 is refused for that alone.
TEST(WavPlayable, DeviceFormats)
{
    struct Case {
        uint16_t tag, channels;
        uint32_t rate;
        uint16_t align, bits;
        int playable;
    } cases[] = {
        {1, 1, 22050, 1, 8, 1},  {1, 2, 44100, 4, 16, 1}, {1, 1, 8000, 2, 16, 1},
        {3, 1, 22050, 4, 32, 0},  // floating point
        {1, 3, 22050, 6, 16, 0},  // three channels
        {1, 1, 22050, 3, 24, 0},  // 24 bits
        {1, 2, 22050, 2, 16, 0},  // frame size disagrees with the format
        {1, 1, 0, 2, 16, 0},      // no rate
        {2, 1, 22050, 256, 4, 0}, // ADPCM
    };
    for (const Case& c : cases) {
        // The byte rate is derived from the row, 44100 * 4 = 176400 for the second, so it does not
        // contradict the other fields. Data offset and length stay 0, as the answer must rest on
        // the format alone.
        WavSound s{c.tag, c.channels, c.rate, c.rate * c.align, c.align, c.bits, 0, 0};
        EXPECT_EQ(wavplayable(&s), c.playable) << c.tag << " " << c.channels << " " << c.bits;
    }
}

}  // namespace
