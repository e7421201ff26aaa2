// The particle ring: dust, sparks, blood and debris that bounce for half a second.
#include "client/view/particles.h"

#include <cmath>

#include "client/session/clientstate.h"
#include "world/random.h"
#include "world/voxelmap.h"

namespace {

constexpr float PARTICLE_LIFE = 0.5f;

// Uniform in [-1, 1].
float uniform()
{
    // Maps 0 to -1 and 32767 to 1.
    return float(gamerandom()) / 16383.5f - 1;
}

// Unnormalised direction: a horizontal unit circle point and a z in [-1, 1].
Vec3 randomdirection()
{
    float z = uniform();
    float angle = uniform() * float(M_PI);
    return Vec3{std::cos(angle), std::sin(angle), z};
}

// Rounds down rather than towards zero, so -0.5 lies in cell -1 and not in cell 0.
int cell(float v)
{
    return int(std::floor(v));
}

} // namespace

Vec3 randomaxis()
{
    return randomdirection();
}

void spawnparticles(Vec3 point, float speed, uint32_t color, int n)
{
    // A count of zero or less still throws one particle.
    if (n < 1)
        n = 1;
    for (int i = 0; i < n; i++) {
        // When the ring is full the start moves on one place, and the tail computed below lands on
        // the record of the oldest particle, which is overwritten.
        if (client.particlecount == MAX_PARTICLES)
            client.particlestart = (client.particlestart + 1) % MAX_PARTICLES;
        else
            client.particlecount++;
        Particle& q = client.particles[(client.particlestart + client.particlecount - 1) % MAX_PARTICLES];
        Vec3 d = randomdirection();
        q.pos = point;
        q.vel = Vec3{d.x * speed, d.y * speed, d.z * speed};
        q.endtime = client.now + PARTICLE_LIFE;
        q.color = color;
    }
}

void updateparticles()
{
    // A speed of 1 covers 32 voxels a second: half a voxel in a frame of 1/64 second.
    float s = client.dt * 32;
    for (int k = 0; k < client.particlecount; k++) {
        Particle& q = client.particles[(client.particlestart + k) % MAX_PARTICLES];
        if (q.endtime < client.now) {
            // The oldest takes this place and waits for the next frame.
            q = client.particles[client.particlestart];
            client.particlestart = (client.particlestart + 1) % MAX_PARTICLES;
            client.particlecount--;
            continue;
        }
        q.vel.z += client.dt;
        Vec3 next{q.pos.x + q.vel.x * s, q.pos.y + q.vel.y * s, q.pos.z + q.vel.z * s};
        int nx = cell(next.x), ny = cell(next.y), nz = cell(next.z);
        // The masks wrap x and y round the map, so a particle past one edge is tested against the
        // ground at the opposite edge; z is not wrapped.
        if (!mapsolid(nx & (MAP_SIZE - 1), ny & (MAP_SIZE - 1), nz)) {
            q.pos = next;
            continue;
        }
        // The position is left as it was, so the particle does not enter the solid cell. Just one
        // axis is reversed, the first that changed cell in the order z, x, y; afterwards the whole
        // velocity is halved.
        if (nz != cell(q.pos.z))
            q.vel.z = -q.vel.z;
        else if (nx != cell(q.pos.x))
            q.vel.x = -q.vel.x;
        else if (ny != cell(q.pos.y))
            q.vel.y = -q.vel.y;
        q.vel = Vec3{q.vel.x * 0.5f, q.vel.y * 0.5f, q.vel.z * 0.5f};
    }
}

void drawparticles()
{
    for (int k = 0; k < client.particlecount; k++) {
        const Particle& q = client.particles[(client.particlestart + k) % MAX_PARTICLES];
        // The size shrinks with age, from (0.5 + 0.5) * 0.2 = 0.2 when thrown to 0.1 at the end.
        drawpointsquare(q.pos.x, q.pos.y, q.pos.z, (q.endtime - client.now + 0.5f) * 0.2f, q.color);
    }
}
