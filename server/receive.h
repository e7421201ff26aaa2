#pragma once
// Receive dispatch: one client message from slot, decoded and handed to its
// rule by id.
void handlemessage(int slot, const unsigned char* data, int length);
