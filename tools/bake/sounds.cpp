#include "tools/bake/sounds.h"

namespace {

// A burst of filtered noise with a fast rise and an exponential fall.
Samples burst(float seconds, uint32_t seed, FilterKind kind, float f0, float f1, float q, float tau)
{
    Samples s = noise(seconds, seed);
    filter(s, kind, f0, f1, q);
    envelope(s, 0.002f, tau);
    return s;
}

// A low sine thump, the body of impacts.
Samples thump(float seconds, float f0, float f1, float tau)
{
    Samples s = tone(seconds, f0, f1);
    envelope(s, 0.002f, tau);
    return s;
}

// Footsteps: a gritty crunch over a soft heel thump; each variant its own grit.
Samples footstep(uint32_t seed, float grit, float heel)
{
    Samples s = burst(0.14f, seed, BANDPASS, grit, grit * 0.7f, 1.2f, 0.03f);
    mix(s, thump(0.1f, heel, heel * 0.6f, 0.025f), 0.8f);
    mix(s, burst(0.06f, seed + 7, HIGHPASS, 3000, 3000, 0.7f, 0.01f), 0.25f, 0.015f);
    return s;
}

// Wading: water pushed aside, a swept band of noise that gurgles.
Samples wade(uint32_t seed, float from, float to, float gurgle)
{
    Samples s = noise(0.34f, seed);
    filter(s, LOWPASS, from, to, 4.0f);
    tremolo(s, gurgle, 0.8f);
    hump(s, 0.3f);
    return s;
}

// A splash: a bright spray after a short low plop.
Samples splash(float seconds, uint32_t seed, float plop, float spray)
{
    Samples s = thump(0.12f, plop, plop * 0.5f, 0.04f);
    Samples water = noise(seconds, seed);
    filter(water, BANDPASS, spray, spray * 0.5f, 1.5f);
    tremolo(water, 23, 0.5f);
    envelope(water, 0.02f, seconds * 0.3f);
    mix(s, water, 1.2f, 0.01f);
    return s;
}

// A short metallic click: a tick of noise ringing at a resonance.
Samples click(uint32_t seed, float ring)
{
    Samples s = burst(0.05f, seed, BANDPASS, ring, ring, 8.0f, 0.008f);
    mix(s, burst(0.01f, seed + 1, HIGHPASS, 4000, 4000, 0.7f, 0.002f), 0.5f);
    return s;
}

// A plucked note with a couple of harmonics, for the jingles.
Samples note(float seconds, float f, float tau)
{
    Samples s = tone(seconds, f, f);
    mix(s, tone(seconds, f * 2, f * 2), 0.3f);
    mix(s, tone(seconds, f * 3, f * 3), 0.12f);
    envelope(s, 0.005f, tau);
    return s;
}

Samples bounce()
{
    Samples s = thump(0.22f, 140, 70, 0.05f);
    mix(s, burst(0.18f, 11, LOWPASS, 1800, 500, 0.8f, 0.03f), 0.9f);
    mix(s, burst(0.1f, 12, BANDPASS, 2500, 1500, 2.0f, 0.015f), 0.3f, 0.03f);
    return s;
}

Samples build()
{
    Samples s = burst(0.12f, 21, BANDPASS, 1100, 900, 4.0f, 0.02f);
    mix(s, thump(0.12f, 320, 260, 0.025f), 0.7f);
    return s;
}

Samples chat()
{
    Samples s = note(0.09f, 880, 0.04f);
    mix(s, note(0.14f, 1320, 0.05f), 1.0f, 0.08f);
    return s;
}

Samples death()
{
    Samples s = tone(0.8f, 260, 70, SAW);
    filter(s, LOWPASS, 1400, 300, 1.5f);
    tremolo(s, 7, 0.35f);
    envelope(s, 0.03f, 0.3f);
    mix(s, burst(0.3f, 31, LOWPASS, 600, 200, 0.8f, 0.08f), 0.6f, 0.35f);
    return s;
}

Samples debris()
{
    Samples s = burst(0.85f, 41, LOWPASS, 900, 250, 0.9f, 0.3f);
    for (int k = 0; k < 9; k++) // stones tumbling down in the rumble
        mix(s, burst(0.05f, 42 + uint32_t(k), BANDPASS, 1800 - 120 * k, 1200, 3.0f, 0.01f), 0.6f, 0.04f + 0.085f * k);
    return s;
}

Samples explode()
{
    Samples s = burst(1.2f, 51, LOWPASS, 4000, 150, 0.9f, 0.3f);
    mix(s, thump(1.0f, 70, 28, 0.35f), 1.3f);
    mix(s, burst(0.08f, 52, HIGHPASS, 2500, 2500, 0.7f, 0.02f), 0.7f);
    return s;
}

Samples fallhurt()
{
    Samples s = thump(0.2f, 110, 55, 0.05f);
    mix(s, burst(0.12f, 61, LOWPASS, 800, 300, 0.8f, 0.03f), 0.7f);
    Samples grunt = tone(0.28f, 170, 120, SAW);
    filter(grunt, BANDPASS, 700, 500, 3.0f);
    hump(grunt, 0.25f);
    mix(s, grunt, 0.9f, 0.06f);
    return s;
}

Samples footstep1() { return footstep(71, 520, 95); }
Samples footstep2() { return footstep(72, 700, 110); }
Samples footstep3() { return footstep(73, 950, 85); }
Samples footstep4() { return footstep(74, 1250, 120); }

Samples gunreload()
{
    Samples s = click(81, 2400);                  // magazine out
    mix(s, burst(0.12f, 82, BANDPASS, 600, 900, 2.0f, 0.04f), 2.5f, 0.08f); // slide of the new one
    mix(s, click(83, 1800), 1.0f, 0.28f);         // magazine seated
    mix(s, click(84, 3200), 0.9f, 0.46f);         // bolt back
    mix(s, click(85, 2800), 1.0f, 0.54f);         // and home
    return s;
}

Samples hitground()
{
    Samples s = burst(0.16f, 91, HIGHPASS, 1500, 800, 0.7f, 0.025f);
    mix(s, thump(0.1f, 200, 120, 0.02f), 0.6f);
    return s;
}

Samples hitplayer()
{
    Samples s = burst(0.2f, 101, BANDPASS, 380, 250, 1.5f, 0.05f);
    mix(s, thump(0.16f, 190, 110, 0.04f), 0.9f);
    return s;
}

Samples hitmark()
{
    // A hit confirmed to the shooter: a short, bright double tick that reads
    // over the gunfire.
    Samples s = note(0.05f, 1760, 0.012f);
    mix(s, click(105, 5200), 0.6f);
    mix(s, note(0.06f, 2637, 0.014f), 0.8f, 0.035f);
    return s;
}

Samples intro()
{
    // A rising arpeggio and a held top note.
    const float notes[] = {392.0f, 523.25f, 659.25f, 783.99f};
    Samples s;
    for (int k = 0; k < 4; k++)
        mix(s, note(k == 3 ? 0.6f : 0.25f, notes[k], k == 3 ? 0.25f : 0.12f), 1.0f, 0.12f * k);
    mix(s, note(0.6f, 1046.5f, 0.22f), 0.5f, 0.36f);
    return s;
}

Samples jump()
{
    Samples s = noise(0.2f, 111);
    filter(s, BANDPASS, 400, 1300, 2.5f);
    hump(s, 0.35f);
    mix(s, thump(0.06f, 130, 90, 0.015f), 0.6f);
    return s;
}

Samples land()
{
    Samples s = thump(0.14f, 95, 60, 0.035f);
    mix(s, burst(0.12f, 121, LOWPASS, 1200, 400, 0.8f, 0.025f), 0.8f);
    return s;
}

Samples pickup()
{
    Samples s = note(0.2f, 659.25f, 0.08f);
    mix(s, note(0.3f, 987.77f, 0.1f), 1.0f, 0.07f);
    mix(s, note(0.35f, 1318.5f, 0.12f), 0.8f, 0.14f);
    return s;
}

Samples pin()
{
    Samples s = click(131, 3000);
    Samples ring = tone(0.32f, 2650, 2600);
    mix(ring, tone(0.32f, 4120, 4100), 0.4f);
    envelope(ring, 0.003f, 0.08f);
    mix(s, ring, 0.7f, 0.01f);
    return s;
}

Samples semishoot()
{
    // A rifle: a hard crack, a deep report and a long tail.
    Samples s = burst(0.45f, 141, BANDPASS, 2200, 500, 0.8f, 0.08f);
    mix(s, burst(0.03f, 142, HIGHPASS, 3000, 3000, 0.7f, 0.006f), 1.2f);
    mix(s, burst(0.4f, 143, LOWPASS, 400, 150, 0.9f, 0.1f), 2.5f);
    mix(s, thump(0.3f, 120, 55, 0.07f), 1.6f);
    return s;
}

Samples smgshoot()
{
    // A submachine gun: a shorter, higher, snappier pop.
    Samples s = burst(0.16f, 151, HIGHPASS, 1400, 900, 0.9f, 0.03f);
    mix(s, thump(0.09f, 230, 150, 0.02f), 0.9f);
    mix(s, click(152, 3600), 0.3f, 0.005f);
    return s;
}

Samples toolswitch()
{
    Samples s = click(161, 2000);
    mix(s, click(162, 2600), 0.8f, 0.06f);
    return s;
}

Samples wade1() { return wade(171, 300, 750, 17); }
Samples wade2() { return wade(172, 420, 950, 21); }
Samples wade3() { return wade(173, 550, 1250, 13); }
Samples wade4() { return wade(174, 250, 600, 26); }

Samples waterexplode()
{
    // Muffled under water, then the column of spray falling back.
    Samples s = burst(0.5f, 181, LOWPASS, 700, 120, 0.9f, 0.15f);
    mix(s, thump(0.5f, 55, 25, 0.2f), 1.3f);
    Samples spray = noise(0.95f, 182);
    filter(spray, BANDPASS, 3500, 1500, 1.2f);
    tremolo(spray, 19, 0.5f);
    hump(spray, 0.25f);
    mix(s, spray, 0.7f, 0.15f);
    return s;
}

Samples waterjump() { return splash(0.3f, 191, 260, 2600); }
Samples waterland() { return splash(0.45f, 201, 150, 1700); }

Samples woosh()
{
    // Air cut by a swing: a thin, high rush that rises in pitch.
    Samples s = noise(0.3f, 211);
    filter(s, HIGHPASS, 900, 2400, 0.8f);
    filter(s, BANDPASS, 1500, 3400, 1.2f);
    hump(s, 0.6f);
    return s;
}

} // namespace

const SoundRecipe SOUND_RECIPES[] = {
    {"bounce", bounce},       {"build", build},       {"chat", chat},
    {"death", death},         {"debris", debris},     {"explode", explode},
    {"fallhurt", fallhurt},   {"footstep1", footstep1}, {"footstep2", footstep2},
    {"footstep3", footstep3}, {"footstep4", footstep4}, {"gunreload", gunreload},
    {"hitground", hitground}, {"hitmark", hitmark},   {"hitplayer", hitplayer},
    {"intro", intro},
    {"jump", jump},           {"land", land},         {"pickup", pickup},
    {"pin", pin},             {"semishoot", semishoot}, {"smgshoot", smgshoot},
    {"switch", toolswitch},   {"wade1", wade1},       {"wade2", wade2},
    {"wade3", wade3},         {"wade4", wade4},       {"waterexplode", waterexplode},
    {"waterjump", waterjump}, {"waterland", waterland}, {"woosh", woosh},
};
const int SOUND_RECIPE_COUNT = int(sizeof(SOUND_RECIPES) / sizeof(SOUND_RECIPES[0]));

Samples bakesound(const SoundRecipe& recipe)
{
    Samples s = recipe.make();
    finish(s);
    return s;
}
