// Sound through OpenAL's wave backend: what the device writes is what a
// player would hear.
#include "platform/clock.h"
#include "platform/sound.h"
#include "wavedevice.h"
#include "wavfile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace {

// Opens a wave-writing device for each test. usewavedevice comes before initsound because OpenAL
// takes its driver and settings from the environment when it starts. The master volume is put back
// to 10 since it outlasts a test: MasterVolumeSteps leaves it at 0.
class WaveSound : public ::testing::Test {
protected:
    void SetUp() override
    {
        usewavedevice();
        setmastervolume(10);
        initsound();
        ASSERT_EQ(soundactive(), 1) << "OpenAL's wave backend did not open";
    }
    void TearDown() override { shutdownsound(); }
    // What the device played in one session of its own: the test's sounds
    // started right after it opened, then the given time of playing (as the
    // device wrote it: its mixing may lag the clock on a busy machine).
    static Recording session(const std::function<void()>& play, int milliseconds)
    {
        // Closing and reopening starts a new recording, so frame 0 is the opening of this session
        // and no sound of an earlier one is in it. The second shutdown comes before the reading
        // because the sizes in the file's header are completed when the device closes.
        shutdownsound();
        initsound();
        EXPECT_EQ(soundactive(), 1);
        play();
        EXPECT_TRUE(waitdevice(milliseconds));
        shutdownsound();
        return readrecording();
    }
};

const float ORIGIN[3] = {0, 0, 0};
// The game's axes: z points down; a player looking along -y has +x on the right.
const float DOWN[3] = {0, 0, 1};
// With up as the opposite of DOWN, forward x up = (0, -1, 0) x (0, 0, -1) = (1, 0, 0), which is
// why +x is on the right.
const float FORWARD[3] = {0, -1, 0};

int peakofboth(const Recording& r)
{
    return std::max(r.peak(0, 0, r.frames()), r.peak(1, 0, r.frames()));
}

// Plays the same tone 10 to either side. Energy is a sum of squares, so the factor of 2 asks for
// an amplitude about 1.4 times that of the other ear.
TEST_F(WaveSound, PositionalSoundOnTheRightIsLouderOnTheRight)
{
    std::string tone = writetone("right.wav", 200, 12000);
    for (float side : {10.0f, -10.0f}) {
        Recording r = session(
            [&] {
                setlistener(ORIGIN, DOWN, FORWARD);
                const float at[3] = {side, 0, 0};
                playsound3d(tone.c_str(), 0, at);
            },
            300);
        ASSERT_EQ(r.channels, 2);
        double left = r.energy(0, 0, r.frames()), right = r.energy(1, 0, r.frames());
        ASSERT_GT(left + right, 0);
        if (side > 0)
            EXPECT_GT(right, 2 * left) << "a sound on the right: left " << left << " right " << right;
        else
            EXPECT_GT(left, 2 * right) << "a sound on the left: left " << left << " right " << right;
    }
}

TEST_F(WaveSound, BeyondMaximumDistanceIsSilent)
{
    std::string tone = writetone("far.wav", 150, 12000);
    // Away from the origin on purpose: the distance has to be measured from the listener. At 120
    // voxels the sound is at x = 220, which would be out of reach if it were measured from the
    // origin.
    const float listenerat[3] = {100, 100, 30};
    auto playat = [&](float distance) {
        return session(
            [&] {
                setlistener(listenerat, DOWN, FORWARD);
                // Moving along +x puts the sound straight to the right, so the level is measured
                // on channel 1. At 120 voxels the expected peak is 12000 * 0.0775 = 930, give or
                // take 120.
                const float at[3] = {100 + distance, 100, 30};
                playsound3d(tone.c_str(), 0, at);
            },
            250);
    };
    EXPECT_EQ(peakofboth(playat(129)), 0) << "129 voxels away";
    // Inverse distance with roll-off 0.1: gain 1 / (1 + 0.1 (120 - 1)) = 0.0775.
    EXPECT_NEAR(playat(120).peak(1, 0, 44100), 12000 * 0.0775, 12000 * 0.01) << "120 voxels away";
}

TEST_F(WaveSound, SoundWalkedAwayFromFallsSilent)
{
    // Longer than the session could ever last: what falls silent is the
    // walk away, not the end of the sound.
    std::string tone = writetone("long.wav", 20000, 12000);
    // 100 voxels ahead of the listener at first; after the move to y = 100 the distance is 200,
    // beyond the range in which anything is heard.
    const float at[3] = {0, -100, 0};
    int moved = 0;
    Recording r = session(
        [&] {
            setlistener(ORIGIN, DOWN, FORWARD);
            playsound3d(tone.c_str(), 0, at);
            EXPECT_TRUE(waitdevice(250));
            // Read before the listener moves, so the frames counted here were mixed while the
            // sound was still near.
            moved = devicewrittenframes();
            const float away[3] = {0, 100, 0};
            setlistener(away, DOWN, FORWARD);
        },
        600);
    // At 44100 frames a second a tenth is 4410, and the last two tenths are checked for silence.
    // The session runs 600 ms after the move, which leaves about 400 ms for sound already mixed or
    // buffered to run out.
    int tenth = r.rate / 10;
    EXPECT_GT(r.peak(0, 0, moved), 0) << "heard while near";
    EXPECT_EQ(r.peak(0, r.frames() - 2 * tenth, r.frames()) + r.peak(1, r.frames() - 2 * tenth, r.frames()), 0)
        << "silent once 200 voxels away, though still playing";
}

TEST_F(WaveSound, MasterVolumeSteps)
{
    std::string tone = writetone("volume.wav", 120, 12000);
    auto peakat = [&](int volume) {
        return peakofboth(session(
            [&] {
                setmastervolume(volume);
                playsound2d(tone.c_str(), 0);
            },
            200));
    };
    int full = peakat(10);
    // A flat mono sound is panned to the centre, a little below full scale on each side.
    EXPECT_GT(full, 12000 / 2) << "volume 10 plays at full level";
    // The expected ratios follow the square root of volume / 10: 0.949 for 9, 0.707 for 5 and
    // 0.316 for 1. Dividing by the peak at volume 10 cancels the loss from panning to the centre.
    EXPECT_NEAR(double(peakat(9)) / full, 0.948, 0.02) << "volume 9 is -0.46 dB";
    EXPECT_NEAR(double(peakat(5)) / full, 0.708, 0.02) << "volume 5 is -3 dB";
    EXPECT_NEAR(double(peakat(1)) / full, 0.316, 0.02) << "volume 1 is -10 dB";
    EXPECT_EQ(peakat(0), 0) << "volume 0 is silent";
}

// Offsets count in hundredths of a decibel: -2000 is -20 dB, an amplitude of 10^(-20/20) = 0.1. A
// positive offset must not amplify, so 300 has to give exactly the peak of 0.
TEST_F(WaveSound, VolumeOffsetAttenuates)
{
    std::string tone = writetone("offset.wav", 120, 12000);
    auto peakwith = [&](int offset) {
        return peakofboth(session([&] { playsound2d(tone.c_str(), offset); }, 200));
    };
    int full = peakwith(0);
    ASSERT_GT(full, 0);
    EXPECT_NEAR(double(peakwith(-2000)) / full, 0.1, 0.02) << "-20 dB";
    EXPECT_EQ(peakwith(300), full) << "offsets above 0 play at full level";
}

TEST_F(WaveSound, SoundStartsWhenAsked)
{
    std::string tone = writetone("start.wav", 100, 12000);
    int asked = 0;
    Recording r = session(
        [&] {
            EXPECT_TRUE(waitdevice(400));
            // The device's own count of frames, not the clock, marks the moment of asking, so a
            // mixer that lags does not upset the comparison.
            asked = devicewrittenframes();
            playsound2d(tone.c_str(), 0);
        },
        400);
    int first = r.firstsound();
    ASSERT_GE(first, 0) << "nothing was heard";
    // Not before the frames written when it was asked for.
    EXPECT_GE(first, asked) << "heard before it was asked for";
    // A floor that does not depend on asked: the wait of 400 ms is at least 17600 frames, well
    // above a quarter of a second (11025).
    EXPECT_GE(first, r.rate / 4);
    EXPECT_LT(first, r.frames() - r.rate / 10) << "heard late";
    EXPECT_EQ(r.peak(0, 0, first), 0);
}

// The ring of 32 channels.
TEST_F(WaveSound, ThirtyThirdSoundTakesTheOldestSlot)
{
    // Six seconds, so that the long sounds are still playing after the wait of up to two seconds
    // further down. The states seen here are 0 for a slot without a sound, 1 for one that plays
    // and 2 for one whose sound has ended but is still held.
    std::string longtone = writetone("ring-long.wav", 6000, 1000);
    std::string shorttone = writetone("ring-short.wav", 40, 1000);
    for (int i = 0; i < 32; i++)
        playsound2d(longtone.c_str(), 0);
    for (int i = 0; i < 32; i++)
        EXPECT_EQ(soundchannelstate(i), 1) << i;
    playsound2d(shorttone.c_str(), 0);  // the 33rd: cuts off slot 0
    EXPECT_EQ(soundchannelstate(0), 1);
    // Polls for the end of the 40 ms tone and gives up after about two seconds, so a sound that
    // never ends fails the next check instead of hanging the test.
    for (int waited = 0; waited < 2000 && soundchannelstate(0) == 1; waited += 10)
        sleepms(10);
    EXPECT_EQ(soundchannelstate(0), 2) << "slot 0 now holds the short sound, which ended";
    EXPECT_EQ(soundchannelstate(1), 1);
    // An ended sound keeps its slot until another sound is asked for; this request is what takes
    // slot 0 from 2 to 0.
    playsound2d(shorttone.c_str(), 0);  // takes slot 1, releases the ended slot 0
    EXPECT_EQ(soundchannelstate(0), 0);
    EXPECT_EQ(soundchannelstate(1), 1);
    EXPECT_EQ(soundchannelstate(2), 1);
}

TEST_F(WaveSound, MissingAndMalformedFilesPlayNothing)
{
    std::string folder = usewavedevice();
    // A well-formed file with a sample size that is not played, as opposed to the next one, which
    // is damaged.
    std::vector<uint8_t> stereo24 = wavbytes({{"fmt ", pcmformat(2, 22050, 24)}, {"data", std::vector<uint8_t>(600, 1)}});
    std::vector<uint8_t> cut = pcmwav(1, 22050, 16, std::vector<uint8_t>(400, 3));
    // The header still promises 400 bytes of samples, but the last 10 are missing.
    cut.erase(cut.end() - 10, cut.end());
    std::ofstream(folder + "/24bit.wav", std::ios::binary).write(reinterpret_cast<char*>(stereo24.data()), std::streamsize(stereo24.size()));
    std::ofstream(folder + "/cut.wav", std::ios::binary).write(reinterpret_cast<char*>(cut.data()), std::streamsize(cut.size()));
    // The last name is the folder itself, a path that exists but cannot be read as a file.
    const std::string names[] = {folder + "/none.wav", folder + "/24bit.wav", folder + "/cut.wav", folder};
    for (const std::string& name : names) {
        playsound2d(name.c_str(), 0);
        EXPECT_EQ(soundchannelstate(0), 0) << name;
        EXPECT_EQ(soundchannelstate(1), 0) << name;
    }
    EXPECT_TRUE(waitdevice(100));
    shutdownsound();
    EXPECT_EQ(readrecording().firstsound(), -1);
}

// Global because the observer is a plain function and has no other place to keep what it saw.
std::vector<std::string> observed;
void observe(const char* name, int volumeoffset, const float* position)
{
    observed.push_back(std::string(name) + " " + std::to_string(volumeoffset) + (position ? " 3d" : " 2d"));
}

// The observer hears of a request before it matters whether a device is open or the file exists:
// the first comes with no device, the second with one, and both name a missing file. The request
// after the observer is taken away must not appear.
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

// A machine without a sound device: every sound call is harmless and the
// game goes on.
[[noreturn]] void playwithoutdevice()
{
    // Names a backend that does not exist, so no device can be opened. This runs in the child
    // process of the death test, and the exit code tells what went wrong: 1 when sound came on
    // regardless, 2 when a request took a channel.
    setenv("ALSOFT_DRIVERS", "nosuchbackend", 1);
    initsound();
    if (soundactive())
        exit(1);
    const float at[3] = {1, 2, 3}, down[3] = {0, 0, 1}, forward[3] = {0, -1, 0};
    setmastervolume(5);
    setlistener(at, down, forward);
    playsound3d("wav/none.wav", -300, at);
    playsound2d("wav/none.wav", 0);
    if (soundchannelstate(0) != 0)
        exit(2);
    shutdownsound();
    exit(0);
}

TEST(NoSoundDeviceDeathTest, SoundStaysOffSilently)
{
    // The threadsafe style starts the test program afresh for the child instead of just forking,
    // so OpenAL there has not yet read its settings from earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(playwithoutdevice(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
