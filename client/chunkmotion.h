#pragma once
// The falling-debris motion and model release of the world library, for the
// client's chunk objects (kept apart because the world's model records and
// the renderer's are declared separately).

// One motion step of dt seconds; 1 if the chunk bounced.
int chunkstep(float pos[3], float vel[3], float dt);
// Releases a debris model made by the floating-block scan.
void chunkfree(const void* model);
