// Tables built once at start-up and read by every drawing operation.
#include <bit>
#include <cmath>

#include "render/render.h"

int raystep = 1;

float reciprocals[1312];
float NormalDirections[256][3];
int16_t NormalDirectionsFixed[256][4];
int16_t fogramp[2048][4];
int facedarkening[5];

namespace {

void buildreciprocals()
{
    reciprocals[0] = 0;
    for (int i = 1; i < 1312; i++)
        reciprocals[i] = 1048576.0f / float(i);
}

// 255 directions spread evenly over the sphere along a golden-angle spiral
// from -z to +z; entry 255 is the zero vector for voxels without a normal.
void buildnormals()
{
    const float zstep = std::bit_cast<float>(0x3C008081u);  // 2 / 255
    const float zstart = std::bit_cast<float>(0xBF7EFEFFu); // 1 / 255 - 1
    for (int i = 0; i < 255; i++) {
        float z = float(i) * zstep + zstart;
        float r = std::sqrt(1.0f - z * z);
        float a = float(i) * 2.39996337890625f;
        float x = r * std::cos(a), y = r * std::sin(a);
        NormalDirections[i][0] = x;
        NormalDirections[i][1] = y;
        NormalDirections[i][2] = z;
        NormalDirectionsFixed[i][0] = int16_t(x * 4096.0f);
        NormalDirectionsFixed[i][1] = int16_t(y * 4096.0f);
        NormalDirectionsFixed[i][2] = int16_t(z * 4096.0f);
        NormalDirectionsFixed[i][3] = 4096;
    }
    NormalDirections[255][0] = NormalDirections[255][1] = NormalDirections[255][2] = 0;
    NormalDirectionsFixed[255][0] = NormalDirectionsFixed[255][1] = NormalDirectionsFixed[255][2] = 0;
    NormalDirectionsFixed[255][3] = 4096;
}

// Fog grows linearly with the scaled distance >> 20 and is complete at 1536,
// which is 128 map units.
void buildfog()
{
    for (uint32_t i = 0; i < 2048; i++) {
        uint32_t w = (i * 1398101u) >> 16;
        int16_t weight = int16_t(w > 32767 ? 32767 : w);
        for (int k = 0; k < 4; k++)
            fogramp[i][k] = weight;
    }
}

} // namespace

int renderinit()
{
    buildreciprocals();
    buildnormals();
    buildfog();
    return 0;
}

void setfacedarkening()
{
    facedarkening[FACE_TOP] = 0;
    facedarkening[FACE_BOTTOM] = 64;
    facedarkening[FACE_X] = 32;
    facedarkening[FACE_YPLUS] = 16;
    facedarkening[FACE_YMINUS] = 48;
}
