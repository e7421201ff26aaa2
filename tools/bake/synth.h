#pragma once
// The building blocks of the game's sounds: noise, tones, envelopes and
// filters over mono float samples at one sample rate. Everything is
// deterministic: the same calls give the same samples on every run.
#include <cstdint>
#include <vector>

constexpr int SAMPLE_RATE = 22050;

using Samples = std::vector<float>;

int samplecount(float seconds);

// White noise in [-1, 1] from a seeded generator.
Samples noise(float seconds, uint32_t seed);

enum Wave { SINE, SAW, SQUARE };
// A tone gliding exponentially from f0 to f1 Hz over its length; the saw
// and square are soft (a few harmonics) so they do not alias.
Samples tone(float seconds, float f0, float f1, Wave wave = SINE);

// Envelope: linear rise over attack seconds, then exponential decay with
// time constant tau seconds.
void envelope(Samples& s, float attack, float tau);
// Multiplies by a raised-cosine hump peaking at peak (0..1 of the length).
void hump(Samples& s, float peak);
// Amplitude wobble: 1 - depth * (0.5 + 0.5 sin) at rate Hz.
void tremolo(Samples& s, float rate, float depth);

enum FilterKind { LOWPASS, HIGHPASS, BANDPASS };
// A two-pole filter whose corner (or centre) glides exponentially from f0 to
// f1 Hz; q sets its sharpness (0.7 is gentle).
void filter(Samples& s, FilterKind kind, float f0, float f1, float q);

// Adds src times gain into dst starting at the given second, growing dst.
void mix(Samples& dst, const Samples& src, float gain, float at = 0);

// Ready to store: the inaudible tail cut, short fades at both ends (no
// clicks) and the peak scaled to 0.89 of full scale (no clipping).
void finish(Samples& s);

// 16-bit PCM mono WAV file bytes.
std::vector<uint8_t> encodewav(const Samples& s);
