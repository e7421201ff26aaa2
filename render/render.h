#pragma once
// The software renderer's shared state: screen size, the bound frame buffer
// with its depth block, the camera, and the tables built once at start-up.
// Pixels are 32-bit words 0x00RRGGBB (byte 0 blue, 1 green, 2 red).
#include <cstddef>
#include <cstdint>
#include <emmintrin.h>

#include "world/vec3.h"

// Screen size in pixels, set by the client before drawing; the renderer's
// per-column and per-row arrays hold MAX_XRES and MAX_YRES entries.
extern int xres, yres;
constexpr int MIN_XRES = 320, MIN_YRES = 200;
constexpr int MAX_XRES = 3840, MAX_YRES = 2160;

// Projection plane distance in pixels for a width x height screen: half the
// width up to 4:3 (the width while aiming); a wider screen takes that of the
// 4:3 screen as high, so that it shows more to the sides, never a stretched
// world.
int viewfocal(int width, int height, bool zoomed);

// Ray spacing in pixels along the screen edges, 1 (finest) .. 24 (blocky).
extern int raystep;
constexpr int MAX_RAYSTEP = 24;

// Horizontal distances are kept as distance * DEPTH_SCALE in 32-bit integers.
constexpr int32_t DEPTH_SCALE = 0xC00000;
// Nothing farther than 128 map units horizontally is drawn.
constexpr uint32_t MAX_SCAN_DISTANCE = 0x60000000;

struct FrameTarget {
    uint8_t* pixels;              // top-left pixel
    int pitch;                    // bytes from one row to the next
    int rowoffset[MAX_YRES + 1];  // rowoffset[i] = i * pitch
    int rowoffsetrows;            // yres the row offsets were built for
    uint8_t* depthblock;          // one float per pixel, at pixel address + zoffset
    size_t depthsize;             // bytes of depthblock
    ptrdiff_t zoffset;            // congruent to 128 modulo 256
};
extern FrameTarget frametarget;

// Depth (distance along the forward axis) of the pixel at byte address pixel.
inline float* pixeldepth(uint8_t* pixel)
{
    return reinterpret_cast<float*>(pixel + frametarget.zoffset);
}

// True when a frame buffer is bound for the current screen size: rows for
// all of yres, and rows wide enough for xres pixels.
inline bool frameready()
{
    const FrameTarget& f = frametarget;
    int pitch = f.pitch < 0 ? -f.pitch : f.pitch;
    return f.pixels && xres >= 1 && xres <= MAX_XRES && yres >= 1 && yres <= MAX_YRES && f.rowoffsetrows >= yres &&
           pitch / 4 >= xres;
}

struct ViewCamera {
    Vec3 pos;
    Vec3 right, down, forward;  // screen +x, screen +y, viewing direction
    int halfwidth, halfheight;  // where forward projects on the screen
    int focal;                  // projection plane distance in pixels
    // For each world axis its components along right, down and forward.
    Vec3 axisx, axisy, axisz;
    // -(pos . right), -(pos . down), -(pos . forward).
    Vec3 origin;
    // Rays through the screen corners: c0 pixel (0, 0), c1 (xres, 0),
    // c2 (xres, yres), c3 (0, yres); forward component = focal.
    Vec3 corner[4];
    // View-volume plane normals pointing into the view.
    Vec3 plane[4];
};
extern ViewCamera viewcamera;

// One pixel's worth of a cast ray: the colour and the scaled horizontal
// distance of the face it met (low 16 bits zero).
struct RayEntry {
    uint32_t color;
    uint32_t distance;
};
static_assert(sizeof(RayEntry) == 8);

// Ray entries any one view region may use.
inline size_t rayregionentries(int width, int height)
{
    return (((size_t(width) * size_t(height) * 27) >> 1) + 7) / sizeof(RayEntry);
}

// Bytes the client allocates for the ray buffer (any alignment): one
// region's room. Drawing alone casts and draws the regions one at a time;
// several threads share it out, each casting and drawing a piece of a
// region at a time in its own part.
inline size_t raybufferbytes(int width, int height)
{
    return rayregionentries(width, height) * sizeof(RayEntry) + 7;
}

// Start-up tables.
extern float reciprocals[1312];           // 1048576 / i, entry 0 = 0
extern float NormalDirections[256][3];    // unit vectors, entry 255 = 0
extern int16_t NormalDirectionsFixed[256][4]; // x, y, z * 4096 truncated, then 4096
extern int16_t fogramp[2048][4];          // four equal fog weights 0..32767
extern int facedarkening[5];              // top, bottom, x side, +y side, -y side
constexpr uint32_t FOG_COLOR = 0xC7BDE0;

enum FaceKind { FACE_TOP, FACE_BOTTOM, FACE_X, FACE_YPLUS, FACE_YMINUS };

// Builds the tables; answers 0. The drawers use the SSE2 lanes every x86-64
// processor has, so there is no variant to choose.
int renderinit();
void setfacedarkening();

// Threads that share the work of renderview (the caller is one of them),
// 1..MAX_RENDER_THREADS; 1, the start-up value, draws on the calling thread
// alone. The picture is the same for every count. Call between frames only.
constexpr int MAX_RENDER_THREADS = 16;
void setrenderthreads(int n);
int renderthreads();
// The processor's cores, at most 4: what the client uses unless told otherwise.
int defaultrenderthreads();

// Hands the renderer the ray buffer the client allocated (any alignment).
void setraybuffer(void* buffer, size_t bytes);

// Binds the frame buffer for all later drawing; grows the depth block when needed.
void voxsetframebuffer(int pitch, void* pixels);
void setview(Vec3 pos, Vec3 right, Vec3 down, Vec3 forward, int halfwidth, int halfheight, int focal);
// Draws the world with fog and fills the depth of every pixel it covers.
void renderview();
// Screen square around the projection of p, or -1 in all four outputs.
void projectsquare(Vec3 p, int* x0, int* y0, int* x1, int* y1);

// Face colour: shade reduced by darkening, then each channel scaled by it
// (channel * shade >> 7, at most 255).
inline uint32_t facecolor(uint32_t word, int darkening)
{
    int shade = int(word >> 24) - darkening;
    if (shade < 0)
        shade = 0;
    if (shade <= 255) {
        // Products stay below 65536: three 16-bit lanes, and the pack
        // limits each to 255.
        __m128i c = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(word & 0xFFFFFF)), _mm_setzero_si128());
        c = _mm_srli_epi16(_mm_mullo_epi16(c, _mm_set1_epi16(int16_t(shade))), 7);
        return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(c, c)));
    }
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        uint32_t c = ((word >> shift) & 255) * uint32_t(shade) >> 7;
        out |= (c > 255 ? 255 : c) << shift;
    }
    return out;
}
