#pragma once
// MSG_BLOCKACTION from slot: rate limit, reach, stock, the edit and its relay.
void blockaction(int slot, const unsigned char* data, int length);
