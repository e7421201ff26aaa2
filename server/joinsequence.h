#pragma once
// The join sequence of a newly accepted player: the whole map, one message per
// row, then a record per joined player and the game state. 0 when queued.
int sendjoinsequence(int slot);
