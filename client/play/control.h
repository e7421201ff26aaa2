#pragma once
// The local player's controls: keys and mouse into actions and messages.

struct PlayerState;

// Step 10 of the frame: Esc, F1, chat, menus, volume, periodic position and
// orientation, tool choice, map view, reload, colour choice.
void handlekeys();
// The held-key flags of the local player from the left button, Space, Ctrl,
// Shift and W, A, S, D, and the messages that tell the server of changes
// (part of handlekeys). Mouse look is part of the player update.
void sendinputs();
// The tool or colour choice, once its switch delay is over, to the player
// record and the server (part of handlekeys, for the client and the bot).
void sendtoolstate();
// End of the key step: taps of the control keys and buttons have been seen.
// Keys held on stay held.
void forgettaps();
// Opening the chat line or a screen stops the player: the server hears all
// movement and action flags go off, except a crouch that cannot stand up
// where the player is.
void stopinputs(PlayerState& p);
