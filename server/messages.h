#pragma once
// Receive dispatch: one client message from slot by its id.
void handlemessage(int slot, const unsigned char* data, int length);
