#pragma once
// The free camera's controls while the session has no player of its own (a
// spectator): the mouse turns it, the movement keys (W A S D unless bound
// otherwise) move it along its look, jump and crouch (Space, Left Ctrl) up
// and down, walk (Left Shift) four times faster, through the ground and kept
// over the map. Nothing is sent to the server.
void steerfreecamera();
