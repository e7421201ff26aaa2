/*
 * Plays WAV files through a fixed ring of OpenAL sources. A play request takes the next slot,
 * loads the file into a buffer of its own, sets the source up as flat or positional and starts it.
 * Channel records shadow the sources, so that moving the listener can recompute the gain of
 * positional sounds. The context pointer doubles as the on/off switch: while it is null, requests
 * reach the observer but make no sound, though master volume and listener position are still
 * stored.
 */
#include "platform/sound.h"

#include "platform/fatal.h"
#include "platform/filebytes.h"
#include "platform/wav.h"
#include "platform/window.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int CHANNELS = 32;
constexpr float ROLLOFF = 0.1f;
// In world units. With reference distance 1 the clamped model still gives 1 / (1 + 0.1 * 127),
// about 0.07, at this range, so audiblegain has to cut the rest.
constexpr float MAX_DISTANCE = 128.0f;
constexpr int SILENCE = -10000;
// Attenuation of the master volume steps 0..10 in hundredths of a decibel.
constexpr int VOLUME_TABLE[11] = {SILENCE, -1000, -699, -523, -398, -301, -222, -155, -97, -46, 0};
constexpr int NAME_BYTES = 256;

// What a source currently holds. The buffer belongs to the channel while loaded is true; release
// deletes it and resets the record.
struct Channel {
    ALuint buffer;
    bool loaded;
    bool positional;
    float position[3];   // world position of a positional sound
    float gain;          // its gain within hearing range
};

ALCdevice* device;
ALCcontext* context;
ALuint sources[CHANNELS];
Channel channels[CHANNELS];
unsigned counter = CHANNELS - 1;   // the first request takes slot 0
int mastervolume = 10;
float listener[3];
SoundObserver observer;
int held; // soundhold: play requests are dropped
std::vector<uint8_t> filebytes;    // reused by every load

// OpenAL's frame is right-handed, the game's (right, down, forward) is not in
// its terms: mirroring x puts a sound on the player's right on the right.
void toal(const float world[3], float out[3])
{
    out[0] = -world[0];
    out[1] = world[1];
    out[2] = world[2];
}

// Hundredths of a decibel to linear amplitude: 2000 is 100 hundredths times the 20 of the decibel
// formula. Volume step 5 is -301, giving about 0.71.
float gainof(int hundredthsdb)
{
    return hundredthsdb <= SILENCE ? 0.0f : std::pow(10.0f, float(hundredthsdb) / 2000.0f);
}

float distancesquared(const float a[3], const float b[3])
{
    float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

// OpenAL clamps the gain at the maximum distance; beyond it the game is silent.
float audiblegain(const Channel& c)
{
    return distancesquared(c.position, listener) > MAX_DISTANCE * MAX_DISTANCE ? 0.0f : c.gain;
}

void release(int slot)
{
    Channel& c = channels[slot];
    if (!c.loaded)
        return;
    // OpenAL refuses to delete a buffer still attached to a source, so stop and detach come first.
    // The source itself stays for the next sound.
    alSourceStop(sources[slot]);
    alSourcei(sources[slot], AL_BUFFER, 0);
    alDeleteBuffers(1, &c.buffer);
    c = Channel{};
}

int sourcestate(int slot)
{
    // Preset so that a failed query reads as stopped.
    ALint state = AL_STOPPED;
    alGetSourcei(sources[slot], AL_SOURCE_STATE, &state);
    return state;
}

// Advances the ring and frees the slot even if its sound is still playing: the 33rd request cuts
// off the first. Ended sounds in other slots are released too, so their buffers don't linger. The
// counter may wrap, since 32 divides its range.
int takechannel()
{
    counter++;
    int slot = int(counter % CHANNELS);
    release(slot);
    for (int i = 0; i < CHANNELS; i++)
        if (i != slot && channels[i].loaded && sourcestate(i) == AL_STOPPED)
            release(i);
    return slot;
}

bool readfile(const char* name, std::vector<uint8_t>& out)
{
    char path[NAME_BYTES];
    int n = snprintf(path, sizeof path, "%s", name);
    // Names of 256 characters or more are refused rather than opened truncated.
    if (n < 0 || n >= NAME_BYTES)
        return false;
    for (char* p = path; *p; p++)
        if (*p == '\\')
            *p = '/';
    return readwholefile(path, &out) == 0;
}

ALenum alformat(const WavSound& s)
{
    if (s.channels == 1)
        return s.bitspersample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
    return s.bitspersample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
}

// Reads the WAV file into a new buffer; 0 when it is missing or unplayable.
ALuint loadwav(const char* name)
{
    WavSound sound;
    if (!readfile(name, filebytes) || !wavparse(filebytes.data(), filebytes.size(), &sound, nullptr, 0) ||
        !wavplayable(&sound))
        return 0;
    // The device takes whole frames only.
    size_t length = sound.datalength - sound.datalength % sound.blockalign;
    // alBufferData takes a signed 32-bit size. The trimming above turns 1003 bytes of 4-byte
    // frames into 1000.
    if (length == 0 || length > size_t(INT32_MAX))
        return 0;
    // OpenAL keeps an error until it is read; clearing it makes the checks below judge only these
    // calls.
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR)
        return 0;
    // The samples are copied by OpenAL, so filebytes can be overwritten by the next load.
    alBufferData(buffer, alformat(sound), filebytes.data() + sound.dataoffset, ALsizei(length),
                 ALsizei(sound.samplerate));
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        return 0;
    }
    return buffer;
}

void playsound(const char* name, int volumeoffset, const float* position)
{
    if (held)
        return;
    // Told before the device check, so an observer sees requests without a sound device too, with
    // the volume offset unclamped.
    if (observer)
        observer(name, volumeoffset, position);
    if (!context)
        return;
    // The slot is taken before the file is read: a file that fails to load still uses up a turn
    // and ends the sound that was there.
    int slot = takechannel();
    ALuint buffer = loadwav(name);
    if (!buffer)
        return;
    Channel& c = channels[slot];
    c.buffer = buffer;
    c.loaded = true;
    c.positional = position != nullptr;
    // Positive offsets count as 0, full volume.
    c.gain = gainof(volumeoffset < 0 ? volumeoffset : 0);
    ALuint source = sources[slot];
    alSourcei(source, AL_BUFFER, ALint(buffer));
    alSourcei(source, AL_LOOPING, AL_FALSE);
    if (position) {
        for (int i = 0; i < 3; i++)
            c.position[i] = position[i];
        float at[3];
        toal(position, at);
        alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
        alSourcefv(source, AL_POSITION, at);
        alSourcef(source, AL_ROLLOFF_FACTOR, ROLLOFF);
        alSourcef(source, AL_MAX_DISTANCE, MAX_DISTANCE);
        alSourcef(source, AL_GAIN, audiblegain(c));
    } else {
        const float here[3] = {0, 0, 0};
        // Sources are reused, so each branch sets relative mode, position, rolloff and gain
        // afresh. Relative at the origin with no rolloff keeps a flat sound independent of the
        // listener.
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcefv(source, AL_POSITION, here);
        alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
        alSourcef(source, AL_GAIN, c.gain);
    }
    alGetError();
    alSourcePlay(source);
    if (alGetError() != AL_NO_ERROR)
        release(slot);
}

[[noreturn]] void soundfailure(const char* text)
{
    showmessage("ERROR", text);
    fatalerror("");
}

}  // namespace

void initsound()
{
    if (context)
        return;
    device = alcOpenDevice(nullptr);
    // A missing device is no error: context stays null. Failures after this point are fatal.
    if (!device)
        return;
    context = alcCreateContext(device, nullptr);
    if (!context) {
        alcCloseDevice(device);
        device = nullptr;
        soundfailure("SetCooperativeLevel");
    }
    alGetError();
    if (!alcMakeContextCurrent(context))
        soundfailure("CreateSoundBuffer (primary) failed");
    alGenSources(CHANNELS, sources);
    if (alGetError() != AL_NO_ERROR)
        soundfailure("CreateSoundBuffer (primary) failed");
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    alDopplerFactor(1.0f);
    for (ALuint source : sources)
        alSourcef(source, AL_REFERENCE_DISTANCE, 1.0f);
    const float origin[3] = {0, 0, 0}, top[3] = {0, 1, 0}, front[3] = {0, 0, 1};
    alListenerfv(AL_VELOCITY, origin);
    setlistener(origin, top, front);
    // Applies a volume chosen before the device was started.
    setmastervolume(mastervolume);
    if (alGetError() != AL_NO_ERROR)
        soundfailure("Query...Listener failed");
    counter = CHANNELS - 1;
}

void setmastervolume(int volume)
{
    mastervolume = volume < 0 ? 0 : volume > 10 ? 10 : volume;
    if (context)
        alListenerf(AL_GAIN, gainof(VOLUME_TABLE[mastervolume]));
}

void setlistener(const float position[3], const float down[3], const float forward[3])
{
    // Stored first because audiblegain measures from here, both below and in later play requests.
    for (int i = 0; i < 3; i++)
        listener[i] = position[i];
    if (!context)
        return;
    float at[3], orientation[6];
    toal(position, at);
    toal(forward, orientation);
    toal(down, orientation + 3);
    alcSuspendContext(context);
    alListenerfv(AL_POSITION, at);
    alListenerfv(AL_ORIENTATION, orientation);
    // Sounds crossing the 128 limit either way are muted or restored while they go on playing.
    for (int i = 0; i < CHANNELS; i++)
        if (channels[i].loaded && channels[i].positional)
            alSourcef(sources[i], AL_GAIN, audiblegain(channels[i]));
    alcProcessContext(context);
}

void playsound3d(const char* name, int volumeoffset, const float position[3])
{
    playsound(name, volumeoffset, position);
}

void playsound2d(const char* name, int volumeoffset)
{
    playsound(name, volumeoffset, nullptr);
}

void shutdownsound()
{
    if (!context)
        return;
    // Needs the context still current, so it precedes the teardown; the context then goes before
    // its device. Clearing both pointers lets initsound start again.
    for (int i = 0; i < CHANNELS; i++)
        release(i);
    alDeleteSources(CHANNELS, sources);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
    context = nullptr;
    device = nullptr;
}

int soundactive()
{
    return context != nullptr;
}

int soundchannelstate(int slot)
{
    if (!context || slot < 0 || slot >= CHANNELS || !channels[slot].loaded)
        return 0;
    // An ended sound reports 2 only until a later request sweeps or reuses its slot.
    return sourcestate(slot) == AL_STOPPED ? 2 : 1;
}

void soundhold(int on)
{
    held = on;
}

void setsoundobserver(SoundObserver o)
{
    observer = o;
}
