#pragma once
// The join sequence of a newly accepted player: the whole map, one message per
// row, then a record per joined player and the game state.
void sendmap(int slot);
void sendgamestate(int slot);
