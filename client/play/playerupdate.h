#pragma once
// Per-frame update of every player in range: physics, sounds, tool actions,
// shots and hit detection.
void updateplayers();
// The mouse look's factor in hundredths (the "sensitivity" setting): 100
// turns 0.004 radians per mouse count, 0.002 through the gun sight.
void setlooksensitivity(int hundredths);
