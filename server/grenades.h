#pragma once
// The server's grenades in flight (at most 16): throw, flight and explosion.
void grenadeadd(int owner, float fuse);
// Per tick: each grenade explodes when its time has passed or takes one step.
void grenadesupdate(float now, float dt);
