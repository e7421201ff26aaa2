#pragma once
// OpenAL's wave backend as the sound device: everything played is written,
// in real time, to a WAV file of this test process, read back after the
// device closes.
#include <cstdint>
#include <string>
#include <vector>

// Points OpenAL at the wave backend; must run before the first sound call
// of the process. Answers the folder for the test's own files.
std::string usewavedevice();

struct Recording {
    int channels = 0, rate = 0;
    std::vector<int16_t> samples;  // interleaved
    int frames() const { return channels ? int(samples.size()) / channels : 0; }
    // Peak and energy of one channel over frames [from, to).
    int peak(int channel, int from, int to) const;
    double energy(int channel, int from, int to) const;
    // First frame at which any channel is not silent, or -1.
    int firstsound() const;
};

// The output of the device since it was opened; call after shutdownsound.
Recording readrecording();

// Frames the open device has written so far (what lies in its file; the
// device writes in steps of a few milliseconds).
int devicewrittenframes();
// Waits until the device has written the given time of sound beyond what it
// had written at the call. The device mixes on a thread of its own, which a
// busy machine can hold back: a test that wants some time of sound played
// waits for it here, not on the clock. 1 when written within a minute.
int waitdevice(int milliseconds);

// Writes a mono 16-bit tone (a square wave of the given amplitude) of the
// given length into the test folder; answers its path.
std::string writetone(const std::string& name, int milliseconds, int amplitude, int rate = 22050);
