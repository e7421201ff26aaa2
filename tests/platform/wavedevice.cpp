/*
 * Steers OpenAL's output into a wave file and reads it back, so that tests can measure sound
 * without a sound card. usewavedevice makes a folder for the process and points OpenAL at it
 * through the environment, so it has to run before the device is opened. While the device plays,
 * waitdevice and devicewrittenframes follow the growing file by its size; once it is closed,
 * readrecording turns it into a Recording, whose methods measure the samples. The folder name is
 * the state they share, and writetone puts its tones there too.
 */
#include "wavedevice.h"

#include "platform/wav.h"
#include "wavfile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Empty until usewavedevice has run, which is also how that function knows its work is done.
std::string folder;
constexpr int DEVICE_RATE = 44100;
constexpr int DEVICE_FRAME_BYTES = 4; // stereo, 16 bits
// The wave backend's header before the samples: RIFF, an extensible fmt
// chunk and the data chunk's header.
constexpr int DEVICE_HEADER_BYTES = 68;

std::string outputpath()
{
    return folder + "/device-output.wav";
}

}  // namespace

std::string usewavedevice()
{
    if (!folder.empty())
        return folder;
    // The process id keeps test programs that run at the same time out of each other's recordings.
    folder = (std::filesystem::temp_directory_path() / ("brickfray-sound-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(folder);
    std::string conf = folder + "/alsoft.conf";
    std::ofstream(conf) << "[general]\nsample-type=int16\nchannels=stereo\nfrequency=" << DEVICE_RATE
                        << "\ndither=false\n"
                        << "[wave]\nfile=" << outputpath() << "\n";
    setenv("ALSOFT_CONF", conf.c_str(), 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);
    // The test folder goes when the process ends.
    atexit([] { std::filesystem::remove_all(folder); });
    return folder;
}

Recording readrecording()
{
    Recording r;
    std::ifstream in(outputpath(), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    WavSound s{};
    char problem[96];
    if (!wavparse(bytes.data(), bytes.size(), &s, problem, sizeof problem)) {
        ADD_FAILURE() << "device output: " << problem;
        return r;
    }
    EXPECT_EQ(s.bitspersample, 16);
    EXPECT_EQ(s.dataoffset, uint32_t(DEVICE_HEADER_BYTES)) << "devicewrittenframes counts from there";
    r.channels = s.channels;
    r.rate = int(s.samplerate);
    r.samples.resize(s.datalength / 2);
    // Joins two bytes, low one first: 0x34 0x12 gives 0x1234. The cast restores the sign, so 0xFF
    // 0xFF becomes -1.
    for (size_t i = 0; i < r.samples.size(); i++)
        r.samples[i] = int16_t(bytes[s.dataoffset + 2 * i] | bytes[s.dataoffset + 2 * i + 1] << 8);
    return r;
}

// Goes by the file's size because the header's lengths are not final while the device is open. A
// size of 468 gives (468 - 68) / 4 = 100 frames, and a frame written in part is not counted.
int devicewrittenframes()
{
    struct stat s;
    if (stat(outputpath().c_str(), &s) != 0 || s.st_size < DEVICE_HEADER_BYTES)
        return 0;
    return int((s.st_size - DEVICE_HEADER_BYTES) / DEVICE_FRAME_BYTES);
}

int waitdevice(int milliseconds)
{
    // Whole frames per millisecond, so 300 ms is 44 * 300 = 13200 frames, slightly less than the
    // exact 13230.
    int target = devicewrittenframes() + DEVICE_RATE / 1000 * milliseconds;
    // Gives up with 0 after 60000 sleeps of a millisecond, about a minute at the least.
    for (int waited = 0; waited < 60000; waited++) {
        if (devicewrittenframes() >= target)
            return 1;
        usleep(1000);
    }
    return 0;
}

int Recording::peak(int channel, int from, int to) const
{
    int p = 0;
    // Samples of the channels alternate, and the range is clamped to the recording, so callers may
    // pass a to beyond its end.
    for (int f = std::max(from, 0); f < std::min(to, frames()); f++)
        p = std::max(p, std::abs(int(samples[size_t(f * channels + channel)])));
    return p;
}

double Recording::energy(int channel, int from, int to) const
{
    double e = 0;
    for (int f = std::max(from, 0); f < std::min(to, frames()); f++) {
        double v = samples[size_t(f * channels + channel)];
        e += v * v;
    }
    return e;
}

int Recording::firstsound() const
{
    // Dividing by the channel count turns a sample index into a frame: in stereo, sample 7 belongs
    // to frame 3. An empty recording goes straight to -1.
    for (size_t i = 0; i < samples.size(); i++)
        if (samples[i] != 0)
            return int(i) / channels;
    return -1;
}

// A square wave that changes sign after 25 samples, beginning at -amplitude. No sample is 0, so
// the sound is there from its first frame and its peak is the amplitude itself.
std::string writetone(const std::string& name, int milliseconds, int amplitude, int rate)
{
    std::vector<int16_t> values(size_t(rate) * size_t(milliseconds) / 1000);
    for (size_t i = 0; i < values.size(); i++)
        values[i] = int16_t((i / 25) % 2 ? amplitude : -amplitude);
    std::vector<uint8_t> bytes = pcmwav(1, rate, 16, pcm16samples(values));
    std::string path = usewavedevice() + "/" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}
