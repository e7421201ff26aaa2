// Sound through OpenAL's wave backend: what the device writes is what a
// player would hear.
#include "platform/clock.h"
#include "platform/sound.h"
#include "wavedevice.h"
#include "wavfile.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

class WaveSound : public ::testing::Test {
protected:
    void SetUp() override
    {
        usewavedevice();
        setmastervolume(10);
        initsound();
        ASSERT_EQ(soundactive(), 1) << "OpenAL's wave backend did not open";
        started = clockcounter();
    }
    void TearDown() override { shutdownsound(); }
    // Frames of the recording since the device opened.
    int framesnow(int rate) const { return int((clockcounter() - started) * rate / 1000000000); }
    int64_t started = 0;
};

// The device mixes a few updates ahead of the clock: frames this close to a
// change may show either side of it.
constexpr int SETTLE = 44100 / 20;
const float ORIGIN[3] = {0, 0, 0};
// The game's axes: z points down; a player looking along -y has +x on the right.
const float DOWN[3] = {0, 0, 1};
const float FORWARD[3] = {0, -1, 0};

TEST_F(WaveSound, PositionalSoundOnTheRightIsLouderOnTheRight)
{
    std::string tone = writetone("right.wav", 200, 12000);
    setlistener(ORIGIN, DOWN, FORWARD);
    const float right[3] = {10, 0, 0};
    playsound3d(tone.c_str(), 0, right);
    sleepms(350);
    shutdownsound();
    Recording r = readrecording();
    ASSERT_EQ(r.channels, 2);
    double left = r.energy(0, 0, r.frames()), rightenergy = r.energy(1, 0, r.frames());
    EXPECT_GT(rightenergy, 0);
    EXPECT_GT(rightenergy, 2 * left) << "left " << left << " right " << rightenergy;
}

TEST_F(WaveSound, BeyondMaximumDistanceIsSilent)
{
    std::string tone = writetone("far.wav", 150, 12000);
    const float listenerat[3] = {100, 100, 30};
    setlistener(listenerat, DOWN, FORWARD);
    const float far[3] = {100 + 129, 100, 30};
    const float near[3] = {100 + 120, 100, 30};
    playsound3d(tone.c_str(), 0, far);
    sleepms(300);
    int farend = framesnow(44100);
    playsound3d(tone.c_str(), 0, near);
    sleepms(300);
    shutdownsound();
    Recording r = readrecording();
    EXPECT_EQ(r.peak(0, 0, farend - SETTLE) + r.peak(1, 0, farend - SETTLE), 0) << "129 voxels away";
    // Inverse distance with roll-off 0.1: gain 1 / (1 + 0.1 (120 - 1)) = 0.0775.
    EXPECT_NEAR(r.peak(1, farend, r.frames()), 12000 * 0.0775, 12000 * 0.01) << "120 voxels away";
}

TEST_F(WaveSound, SoundWalkedAwayFromFallsSilent)
{
    std::string tone = writetone("long.wav", 1200, 12000);
    setlistener(ORIGIN, DOWN, FORWARD);
    const float at[3] = {0, -100, 0};
    playsound3d(tone.c_str(), 0, at);
    sleepms(250);
    const float away[3] = {0, 100, 0};
    setlistener(away, DOWN, FORWARD);
    int movedat = framesnow(44100);
    sleepms(300);
    shutdownsound();
    Recording r = readrecording();
    EXPECT_GT(r.peak(0, 0, movedat - SETTLE), 0);
    EXPECT_EQ(r.peak(0, movedat + SETTLE, r.frames()) + r.peak(1, movedat + SETTLE, r.frames()), 0);
}

TEST_F(WaveSound, MasterVolumeSteps)
{
    std::string tone = writetone("volume.wav", 120, 12000);
    const int volumes[] = {10, 9, 5, 1, 0};
    const int n = std::size(volumes);
    int marks[n + 1] = {0};
    for (int i = 0; i < n; i++) {
        setmastervolume(volumes[i]);
        playsound2d(tone.c_str(), 0);
        sleepms(250);
        marks[i + 1] = framesnow(44100);
    }
    shutdownsound();
    Recording r = readrecording();
    int peaks[n];
    for (int i = 0; i < n; i++)
        peaks[i] = r.peak(0, marks[i] + SETTLE, marks[i + 1] + SETTLE);
    // A flat mono sound is panned to the centre, a little below full scale on each side.
    EXPECT_GT(peaks[0], 12000 / 2) << "volume 10 plays at full level";
    EXPECT_EQ(peaks[0], r.peak(1, marks[0] + SETTLE, marks[1] + SETTLE));
    EXPECT_NEAR(double(peaks[1]) / peaks[0], 0.948, 0.02) << "volume 9 is -0.46 dB";
    EXPECT_NEAR(double(peaks[2]) / peaks[0], 0.71, 0.02) << "volume 5 is -3 dB";
    EXPECT_NEAR(double(peaks[3]) / peaks[0], 0.32, 0.02) << "volume 1 is -10 dB";
    EXPECT_EQ(peaks[4], 0) << "volume 0 is silent";
}

TEST_F(WaveSound, VolumeOffsetAttenuates)
{
    std::string tone = writetone("offset.wav", 120, 12000);
    playsound2d(tone.c_str(), 0);
    sleepms(250);
    int mark = framesnow(44100);
    playsound2d(tone.c_str(), -2000);  // -20 dB
    sleepms(250);
    shutdownsound();
    Recording r = readrecording();
    double ratio = double(r.peak(0, mark + SETTLE, r.frames())) / r.peak(0, 0, mark + SETTLE);
    EXPECT_NEAR(ratio, 0.1, 0.02);
}

TEST_F(WaveSound, SoundStartsWhenAsked)
{
    std::string tone = writetone("start.wav", 100, 12000);
    sleepms(300);
    int asked = framesnow(44100);
    playsound2d(tone.c_str(), 0);
    sleepms(300);
    shutdownsound();
    Recording r = readrecording();
    int first = r.firstsound();
    ASSERT_GE(first, 0) << "nothing was heard";
    EXPECT_GE(first, asked - 44100 / 25) << "heard before it was asked for";
    EXPECT_LE(first, asked + 44100 / 5) << "heard late";
}

// The ring of 32 channels.
TEST_F(WaveSound, ThirtyThirdSoundTakesTheOldestSlot)
{
    std::string longtone = writetone("ring-long.wav", 3000, 1000);
    std::string shorttone = writetone("ring-short.wav", 40, 1000);
    for (int i = 0; i < 32; i++)
        playsound2d(longtone.c_str(), 0);
    for (int i = 0; i < 32; i++)
        EXPECT_EQ(soundchannelstate(i), 1) << i;
    playsound2d(shorttone.c_str(), 0);  // the 33rd: cuts off slot 0
    EXPECT_EQ(soundchannelstate(0), 1);
    sleepms(250);
    EXPECT_EQ(soundchannelstate(0), 2) << "slot 0 now holds the short sound, which ended";
    EXPECT_EQ(soundchannelstate(1), 1);
    playsound2d(shorttone.c_str(), 0);  // takes slot 1, releases the ended slot 0
    EXPECT_EQ(soundchannelstate(0), 0);
    EXPECT_EQ(soundchannelstate(1), 1);
    EXPECT_EQ(soundchannelstate(2), 1);
}

TEST_F(WaveSound, MissingAndMalformedFilesPlayNothing)
{
    std::string folder = usewavedevice();
    std::vector<uint8_t> stereo24 = wavbytes({{"fmt ", pcmformat(2, 22050, 24)}, {"data", std::vector<uint8_t>(600, 1)}});
    std::vector<uint8_t> cut = pcmwav(1, 22050, 16, std::vector<uint8_t>(400, 3));
    cut.resize(cut.size() - 10);
    std::ofstream(folder + "/24bit.wav", std::ios::binary).write(reinterpret_cast<char*>(stereo24.data()), std::streamsize(stereo24.size()));
    std::ofstream(folder + "/cut.wav", std::ios::binary).write(reinterpret_cast<char*>(cut.data()), std::streamsize(cut.size()));
    const std::string names[] = {folder + "/none.wav", folder + "/24bit.wav", folder + "/cut.wav", folder};
    for (const std::string& name : names) {
        playsound2d(name.c_str(), 0);
        EXPECT_EQ(soundchannelstate(0), 0) << name;
        EXPECT_EQ(soundchannelstate(1), 0) << name;
    }
    sleepms(100);
    shutdownsound();
    EXPECT_EQ(readrecording().firstsound(), -1);
}

std::vector<std::string> observed;
void observe(const char* name, int volumeoffset, const float* position)
{
    observed.push_back(std::string(name) + " " + std::to_string(volumeoffset) + (position ? " 3d" : " 2d"));
}

TEST(SoundObserver, SeesEveryRequestWithSoundOnOrOff)
{
    setsoundobserver(observe);
    const float at[3] = {1, 2, 3};
    playsound3d("wav/none.wav", -300, at);  // no device
    usewavedevice();
    initsound();
    playsound2d("wav/none.wav", -700);
    shutdownsound();
    setsoundobserver(nullptr);
    playsound2d("wav/none.wav", 0);
    EXPECT_EQ(observed, (std::vector<std::string>{"wav/none.wav -300 3d", "wav/none.wav -700 2d"}));
}

}  // namespace
