#pragma once
// The free camera's controls while the session has no player of its own (a
// spectator): the mouse turns it, W A S D move it along its look, Space and
// Left Ctrl up and down, Left Shift four times faster, through the ground
// and kept over the map. Nothing is sent to the server.
void steerfreecamera();
