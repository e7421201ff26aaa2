#pragma once
// Per-frame update of every player in range: physics, sounds, tool actions,
// shots and hit detection.
void updateplayers();
