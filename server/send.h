#pragma once
// Sending game messages from the server, all on channel 0. Each set of
// receivers shares one packet; a packet nobody took is destroyed.

enum SendKind { SEND_RELIABLE = 0, SEND_UNSEQUENCED = 1 };

// Receivers, as the message tables name them.
enum SendSet {
    TO_ALL,              // every established peer of the game host
    TO_CONNECTED_OTHERS, // connected slots except the subject
    TO_JOINED_OTHERS,    // connected, joined slots except the subject
    TO_JOINED,           // connected, joined slots, the subject included
};

void sendone(int slot, const void* data, int length, int kind);
void sendset(int set, int subject, const void* data, int length, int kind);
// slot's server-side position as MSG_POSITION to a set (subject = slot).
void sendposition(int slot, int set);
// A server text to all.
void sendservertext(const char* text);
