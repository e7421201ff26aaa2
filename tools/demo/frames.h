#pragma once
// demo frames: a recording drawn to PNG files with the client's renderer and
// its playback engine, no window: the world, the players and the objects as
// the client shows them, from a followed player's eyes or a fixed camera.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct FramesOptions {
    int width = 1280, height = 720;
    int fps = 30;
    double from = 0, to = -1; // seconds; to < 0: the end
    int follow = -1;          // a slot, or -1
    int camera = 0;           // 1: the fixed camera below
    float place[5] = {256, 256, -8, -90, 14}; // x, y, z, yaw, pitch in degrees
    int threads = 0;          // render threads; 0: the processor's, up to the renderer's most
};

// Reads the options after "demo frames FILE DIR"; 0 with what is wrong in why.
int readframesoptions(int argc, char** argv, FramesOptions* options, char* why, size_t whysize);

// The game's assets (the models) from folder, the renderer at the size and
// threads of the options. 0 with the reason in why.
int framesinit(const char* folder, const FramesOptions& options, char* why, size_t whysize);
// Plays the recording and hands each frame's pixels (0x00RRGGBB rows of
// width words) to sink with its number from 1, in order, from options.from
// to options.to (the recording's end when to lies past it). Answers the
// frames drawn, or -1 with the reason in why when the recording cannot be
// played or the range holds no frame (from past the end).
using FrameSink = void (*)(int number, const uint32_t* pixels, void* context);
int drawframes(const uint8_t* bytes, size_t length, const FramesOptions& options, FrameSink sink, void* context,
               char* why, size_t whysize);
// drawframes into DIR/frame-000001.png and on, written on threads of their
// own; -1 with why when a file cannot be written.
int writeframes(const uint8_t* bytes, size_t length, const FramesOptions& options, const std::string& dir, char* why,
                size_t whysize);
