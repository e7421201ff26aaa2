/*
 * Builds mono sound effects as arrays of float samples and packs them into 16-bit WAV bytes. noise
 * and tone create a buffer, envelope, hump, tremolo and filter reshape one in place, and mix adds
 * one into another at a time offset. Levels may pass 1 while layers pile up, because finish, which
 * belongs last before encodewav, scales the result by its peak. No state outlives a call, so equal
 * arguments give equal samples.
 */
#include "tools/bake/synth.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double PI = 3.14159265358979323846;

// Moves by equal ratios, not equal steps: halfway from 100 to 400 is 200. Both ends must be above
// zero.
double glide(float f0, float f1, size_t i, size_t n)
{
    return n > 1 ? double(f0) * std::pow(double(f1) / double(f0), double(i) / double(n - 1)) : double(f0);
}

void put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

} // namespace

int samplecount(float seconds)
{
    return int(std::lround(double(seconds) * SAMPLE_RATE));
}

Samples noise(float seconds, uint32_t seed)
{
    Samples s(size_t(samplecount(seconds)));
    // Unsigned wraparound is part of the generator. Changing a constant changes every sound built
    // on noise.
    uint32_t state = seed * 2654435761u + 12345u;
    for (float& v : s) {
        state = state * 1664525u + 1013904223u;
        v = float(int32_t(state) / 2147483648.0);
    }
    return s;
}

Samples tone(float seconds, float f0, float f1, Wave wave)
{
    Samples s(size_t(samplecount(seconds)));
    double phase = 0;
    for (size_t i = 0; i < s.size(); i++) {
        double f = glide(f0, f1, i, s.size());
        double v = 0;
        if (wave == SINE) {
            v = std::sin(phase);
        } else {
            // Band-limited enough for short effects: harmonics below about 6 kHz.
            int harmonics = int(6000.0 / f);
            // At 880 Hz the limit is 6, so a square sums harmonics 1, 3 and 5; at 260 Hz it would
            // be 23 and the cap of 12 applies.
            for (int k = 1; k <= harmonics && k <= 12; k++) {
                if (wave == SQUARE && k % 2 == 0)
                    continue;
                v += std::sin(phase * k) / k;
            }
            v *= wave == SQUARE ? 0.8 : 0.55;
        }
        s[i] = float(v);
        // Phase is accumulated, so a gliding pitch stays continuous. The wrap below removes whole
        // cycles, which leaves every harmonic unchanged.
        phase += 2 * PI * f / SAMPLE_RATE;
        if (phase > 2 * PI * 4096)
            phase -= 2 * PI * 4096;
    }
    return s;
}

void envelope(Samples& s, float attack, float tau)
{
    size_t rise = size_t(samplecount(attack));
    for (size_t i = 0; i < s.size(); i++) {
        double t = double(i) / SAMPLE_RATE;
        // The gain falls to about 0.37 tau seconds after the attack. A zero attack skips the rise,
        // so its division never sees zero.
        double gain = i < rise ? double(i) / double(rise) : std::exp(-(t - attack) / tau);
        s[i] = float(s[i] * gain);
    }
}

void hump(Samples& s, float peak)
{
    // peak is the fraction of the length where the gain reaches 1. With 100 samples and 0.3,
    // sample 30 has full gain and samples 15 and 65 have half.
    size_t top = size_t(double(peak) * double(s.size()));
    for (size_t i = 0; i < s.size(); i++) {
        double x = i < top ? double(i) / double(top ? top : 1) : 1.0 - double(i - top) / double(s.size() - top);
        s[i] = float(s[i] * 0.5 * (1 - std::cos(PI * x)));
    }
}

void tremolo(Samples& s, float rate, float depth)
{
    // The gain swings between 1 and 1 - depth: for 0.8, from 1 down to 0.2, starting at 0.6.
    for (size_t i = 0; i < s.size(); i++)
        s[i] = float(s[i] * (1 - depth * (0.5 + 0.5 * std::sin(2 * PI * rate * double(i) / SAMPLE_RATE))));
}

void filter(Samples& s, FilterKind kind, float f0, float f1, float q)
{
    // Two-pole state-variable filter, stable for corners below a sixth of the rate.
    double low = 0, band = 0;
    for (size_t i = 0; i < s.size(); i++) {
        double f = glide(f0, f1, i, s.size());
        if (f > SAMPLE_RATE / 6.0)
            f = SAMPLE_RATE / 6.0;
        double g = 2 * std::sin(PI * f / SAMPLE_RATE);
        // Uses low and band from the previous sample, so the order of these updates matters. A
        // larger q damps less and rings longer.
        double high = s[i] - low - band / q;
        band += g * high;
        low += g * band;
        s[i] = float(kind == LOWPASS ? low : kind == HIGHPASS ? high : band / q);
    }
}

void mix(Samples& dst, const Samples& src, float gain, float at)
{
    size_t start = size_t(samplecount(at));
    // Grows dst with silence where needed, so mixing into an empty buffer works.
    if (dst.size() < start + src.size())
        dst.resize(start + src.size(), 0.0f);
    for (size_t i = 0; i < src.size(); i++)
        dst[start + i] += src[i] * gain;
}

void finish(Samples& s)
{
    float peak = 0;
    for (float v : s)
        peak = std::fmax(peak, std::fabs(v));
    // Silence or an empty buffer stays as it is; scaling would divide by zero.
    if (peak == 0)
        return;
    // Drop the tail that has decayed below hearing (-46 dB), keeping room for the fade.
    size_t fadein = size_t(samplecount(0.003f)), fadeout = size_t(samplecount(0.012f));
    size_t end = s.size();
    while (end > 0 && std::fabs(s[end - 1]) < peak * 0.005f)
        end--;
    // The minimum stops resize from appending silence when the sound ends before the fade has
    // room.
    s.resize(std::min(s.size(), end + fadeout));
    for (size_t i = 0; i < s.size(); i++) {
        double gain = 0.89 / double(peak);
        if (i < fadein)
            gain *= double(i) / double(fadein);
        if (s.size() - 1 - i < fadeout)
            gain *= double(s.size() - 1 - i) / double(fadeout);
        s[i] = float(s[i] * gain);
    }
}

std::vector<uint8_t> encodewav(const Samples& s)
{
    uint32_t databytes = uint32_t(s.size() * 2);
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
    // The RIFF size leaves out its own first 8 bytes: 100 samples make 200 data bytes, 236 here
    // and a 244-byte file.
    put32(out, 36 + databytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, 1); // mono
    put32(out, SAMPLE_RATE);
    put32(out, SAMPLE_RATE * 2);
    put16(out, 2);
    put16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put32(out, databytes);
    for (float v : s) {
        long q = std::lround(double(v) * 32767.0);
        put16(out, uint32_t(uint16_t(int16_t(q < -32767 ? -32767 : q > 32767 ? 32767 : q))));
    }
    return out;
}
