/*
 * Judges enemies and clear views from the client's players and map, comparing squared distances to
 * avoid square roots.
 */
#include "client/bot/sight.h"

#include "client/play/localplayer.h"
#include "simulation/raycast.h"

float distance2(const float a[3], const float b[3])
{
    float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

int cansee(const float eye[3], const float point[3])
{
    float d[3] = {point[0] - eye[0], point[1] - eye[1], point[2] - eye[2]};
    float far2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    RayHit hit = mapraycast(eye, d);
    if (!hit.slot)
        return 1;
    float h[3] = {float(hit.x) + 0.5f, float(hit.y) + 0.5f, float(hit.z) + 0.5f};
    // The voxel's centre stands for the hit: with the point 4 away, a centre 6 away gives 36 > 16,
    // so the view is clear.
    return distance2(eye, h) > far2;
}

int isenemy(const PlayerState& me, int i)
{
    const PlayerState& q = players[i];
    return i != client.localplayer && q.connected && q.alive && (q.team == 0 || q.team == 1) && q.team != me.team;
}
