#pragma once
// Short WAV sounds played at a point in the world or flat, through 32
// channels taken in turn. Without a sound device everything here is silent.

// Starts the sound device; sound stays off silently when there is none.
void initsound();
// Master volume step 0..10 (0 silent, 10 full); kept for a device started later.
void setmastervolume(int volume);
// Listener at position, hearing along forward with down as its top.
void setlistener(const float position[3], const float down[3], const float forward[3]);
// volumeoffset <= 0 in hundredths of a decibel (0 = full). Sounds farther
// than 128 voxels are silent.
void playsound3d(const char* name, int volumeoffset, const float position[3]);
void playsound2d(const char* name, int volumeoffset);
void shutdownsound();

// While on, play requests are dropped unheard and unobserved (a recorded
// game run forward to a moment).
void soundhold(int on);

// 1 while a sound device plays.
int soundactive();
// A channel of the ring: 0 empty, 1 playing, 2 holding a sound that has ended.
int soundchannelstate(int slot);

// Tests and tools can watch every play request (position none for flat
// sounds); the sounds still play as usual.
using SoundObserver = void (*)(const char* name, int volumeoffset, const float* position);
void setsoundobserver(SoundObserver observer);
