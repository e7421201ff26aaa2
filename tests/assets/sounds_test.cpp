// The baked sounds read back as the client reads them: 16-bit mono PCM,
// audible, free of clipping and clicks, and each its own sound.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>

#include "platform/wav.h"
#include "tests/assets/assetfiles.h"

namespace {

// Each name stands for wav/NAME.wav in the game folder. NoTwoSoundAlike loads them in this order,
// so an index into its results is also an index into this list.
const char* const SOUNDS[] = {"bounce",    "build",     "chat",      "death",     "debris",    "explode",
                              "fallhurt",  "footstep1", "footstep2", "footstep3", "footstep4", "gunreload",
                              "hitground", "hitmark",   "hitplayer", "intro",     "jump",      "land",
                              "pickup",    "pin",       "semishoot", "smgshoot",  "switch",    "wade1",
                              "wade2",     "wade3",     "wade4",     "waterexplode", "waterjump", "waterland",
                              "woosh"};

// One decoded file. The samples stay empty when the data is not whole 16-bit samples, and the
// tests must allow for that.
struct Sound {
    WavSound format{};
    int rate = 0;
    std::vector<int16_t> samples;
};

// Read through the game's own WAV reader, which the client plays them with.
Sound load(const char* name)
{
    Sound s;
    std::vector<uint8_t> file = readfile(gamefile(std::string("wav/") + name + ".wav"));
    char problem[128] = "";
    // A failed expectation does not leave the function, because the fatal kind needs a void
    // return. The caller still gets a Sound, and its own length check stops the test.
    EXPECT_EQ(wavparse(file.data(), file.size(), &s.format, problem, sizeof problem), 1) << name << ": " << problem;
    EXPECT_EQ(wavplayable(&s.format), 1) << name;
    // The bytes are copied as they lie, which fits because WAV samples are little-endian like the
    // host. An odd length or another sample width skips the copy.
    if (s.format.bitspersample == 16 && s.format.datalength % 2 == 0) {
        s.samples.resize(s.format.datalength / 2);
        memcpy(s.samples.data(), file.data() + s.format.dataoffset, s.format.datalength);
    }
    s.rate = int(s.format.samplerate);
    return s;
}

// Average power spectrum in 24 log-spaced bands (60 Hz .. 11 kHz), in dB
// relative to the loudest band.
std::vector<double> bandspectrum(const Sound& s)
{
    // The transform below needs a power of two. At 22050 Hz one bin spans about 21.5 Hz, at 44100
    // Hz about 43 Hz.
    const int N = 1024;
    std::vector<double> power(N / 2, 0.0);
    // Windows overlap by half, so 2000 samples give frames at 0 and 512. The start == 0 case gives
    // a sound shorter than one window a single frame, padded with zeros.
    for (size_t start = 0; start + N <= s.samples.size() || start == 0; start += N / 2) {
        std::vector<std::complex<double>> a(N);
        for (int i = 0; i < N; i++) {
            // The Hann window fades the frame's edges to zero, so cutting the sound there does not
            // smear energy into other bands.
            double w = 0.5 - 0.5 * std::cos(2 * M_PI * i / N);
            a[size_t(i)] = start + size_t(i) < s.samples.size() ? w * s.samples[start + size_t(i)] : 0.0;
        }
        // First the samples are put in bit-reversed order: j counts up from the top bit, so i = 1,
        // 2, 3 gives 512, 256, 768. Swapping only when i < j keeps a pair from being swapped back.
        for (int i = 1, j = 0; i < N; i++) { // iterative radix-2 transform
            int bit = N >> 1;
            for (; j & bit; bit >>= 1)
                j ^= bit;
            j ^= bit;
            if (i < j)
                std::swap(a[size_t(i)], a[size_t(j)]);
        }
        // Neighbouring transforms of half the length are merged in place until one spans all N
        // values.
        for (int len = 2; len <= N; len <<= 1) {
            std::complex<double> step = std::polar(1.0, -2 * M_PI / len);
            for (int i = 0; i < N; i += len) {
                std::complex<double> w = 1;
                for (int k = 0; k < len / 2; k++, w *= step) {
                    std::complex<double> u = a[size_t(i + k)], v = a[size_t(i + k + len / 2)] * w;
                    a[size_t(i + k)] = u + v;
                    a[size_t(i + k + len / 2)] = u - v;
                }
            }
        }
        // Real input has a mirrored upper half, so the lower bins suffice. The sum is not divided
        // by the frame count, as only levels relative to the loudest band are returned.
        for (int k = 0; k < N / 2; k++)
            power[size_t(k)] += std::norm(a[size_t(k)]);
        if (start + N >= s.samples.size())
            break;
    }
    const int BANDS = 24;
    // The tiny floor keeps the logarithm finite for bands that no bin falls into. At 44100 Hz the
    // lowest band, about 60 to 75 Hz, lies between bins 1 and 2.
    std::vector<double> bands(BANDS, 1e-9);
    for (int k = 1; k < N / 2; k++) {
        double hz = double(k) * s.rate / N;
        // 1000 Hz gives 12.96, so band 12. The floor matters below 60 Hz: a plain cast would round
        // -0.5 up into band 0. Bin 0 is left out of the loop because its logarithm has no finite
        // value.
        int band = int(std::floor(std::log(hz / 60.0) / std::log(11000.0 / 60.0) * BANDS));
        if (band >= 0 && band < BANDS)
            bands[size_t(band)] += power[size_t(k)];
    }
    // The loudest band becomes 0 dB, which takes overall volume out of the comparison.
    double top = *std::max_element(bands.begin(), bands.end());
    for (double& b : bands)
        b = 10 * std::log10(b / top);
    return bands;
}

TEST(Sounds, EveryCueIsCleanAudible16BitMonoPcm)
{
    for (const char* name : SOUNDS) {
        SCOPED_TRACE(name);
        Sound s = load(name);
        EXPECT_EQ(s.format.formattag, 1);
        EXPECT_EQ(s.format.channels, 1);
        EXPECT_EQ(s.format.bitspersample, 16);
        EXPECT_EQ(s.format.blockalign, 2);
        EXPECT_EQ(s.format.byterate, s.format.samplerate * 2);
        EXPECT_TRUE(s.rate == 22050 || s.rate == 44100) << s.rate;
        // This is 441 samples at 22050 Hz. It must be fatal, since front() and back() below need a
        // sample to exist.
        ASSERT_GT(s.samples.size(), size_t(s.rate / 50)) << "at least 20 ms";
        double seconds = double(s.samples.size()) / s.rate;
        EXPECT_LT(seconds, std::string(name) == "intro" ? 2.5 : 1.3);
        int peak = 0, fullscalerun = 0, longestrun = 0;
        for (int16_t v : s.samples) {
            peak = std::max(peak, std::abs(int(v)));
            // Widening to int first lets -32768 count as full scale too. Single peaks may touch
            // the limit; only a run of more than three such samples counts as clipping.
            fullscalerun = std::abs(int(v)) >= 32767 ? fullscalerun + 1 : 0;
            longestrun = std::max(longestrun, fullscalerun);
        }
        EXPECT_GT(peak, 16000) << "loud enough to hear";
        EXPECT_LE(longestrun, 3) << "no clipping";
        // Faded in and out: no click when it starts or stops.
        EXPECT_LT(std::abs(int(s.samples.front())), 330);
        EXPECT_LT(std::abs(int(s.samples.back())), 330);
        // It starts at once (a shot must not lag; a swell within 40 ms) and carries no dead tail.
        auto quiet = [](int16_t v) { return std::abs(int(v)) < 100; };
        // The number of quiet samples before the first loud one; the next line counts the same
        // from the end. At 44100 Hz the limits are 1764 and 4410 samples.
        size_t lead = size_t(std::find_if_not(s.samples.begin(), s.samples.end(), quiet) - s.samples.begin());
        size_t tail = size_t(std::find_if_not(s.samples.rbegin(), s.samples.rend(), quiet) - s.samples.rbegin());
        EXPECT_LT(lead, size_t(s.rate / 25)) << "silent start";
        EXPECT_LT(tail, size_t(s.rate / 10)) << "silent end";
    }
}

TEST(Sounds, NoTwoSoundAlike)
{
    std::vector<Sound> sounds;
    std::vector<std::vector<double>> spectra;
    for (const char* name : SOUNDS) {
        sounds.push_back(load(name));
        spectra.push_back(bandspectrum(sounds.back()));
    }
    double closest = 1e9;
    for (size_t a = 0; a < sounds.size(); a++)
        for (size_t b = a + 1; b < sounds.size(); b++) {
            EXPECT_NE(sounds[a].samples, sounds[b].samples) << SOUNDS[a] << " and " << SOUNDS[b];
            // RMS difference of the band levels: near-identical spectra differ by a decibel or so.
            double sum = 0;
            for (size_t k = 0; k < spectra[a].size(); k++) {
                // Levels under -60 dB are treated as equal, so -95 against -62 adds nothing and
                // near-silent bands cannot make two sounds look different.
                double d = std::max(spectra[a][k], -60.0) - std::max(spectra[b][k], -60.0);
                sum += d * d;
            }
            // A difference of 3 dB in every band gives exactly 3. A single band 15 dB apart, with
            // the rest equal, gives about 3.06 and just passes.
            double distance = std::sqrt(sum / double(spectra[a].size()));
            closest = std::min(closest, distance);
            EXPECT_GT(distance, 3.0) << SOUNDS[a] << " and " << SOUNDS[b] << " have near-identical spectra";
        }
    RecordProperty("closest_spectra_db", std::to_string(closest));
    printf("closest pair of spectra: %.1f dB apart\n", closest);
}

} // namespace
