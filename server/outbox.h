#pragma once
// The outbox: game rules hand every message they send to it, addressed to a
// set of player slots; the loop delivers what is queued after each network
// event and at the end of each tick, in order, on channel 0. So a rule is a
// function that tests can run in process and read the messages it made.
#include <cstdint>

#include "net/protocol.h"

enum SendKind { SEND_RELIABLE = 0, SEND_UNSEQUENCED = 1 };

// Receivers, as the message tables name them.
enum SendSet {
    TO_ALL,              // every connected slot, players still downloading the map included
    TO_CONNECTED_OTHERS, // connected slots except the subject
    TO_JOINED_OTHERS,    // connected, joined slots except the subject
    TO_JOINED,           // connected, joined slots, the subject included
};

struct OutMessage {
    uint32_t receivers; // bit i: slot i, as the slots stood when the message was queued
    uint8_t kind;       // SendKind
    uint8_t flush;      // 1: no message, the host is flushed here
    uint16_t length;
    uint8_t bytes[MESSAGE_MAX_BYTES];
};

constexpr int OUTBOX_CAPACITY = 4096;

void sendone(int slot, const void* data, int length, int kind);
// To the slots of a mask (bit i: slot i) that are connected.
void sendto(uint32_t receivers, const void* data, int length, int kind);
void sendset(int set, int subject, const void* data, int length, int kind);
// slot's server-side position as MSG_POSITION to a set (subject = slot).
void sendposition(int slot, int set);
// A server text to all.
void sendservertext(const char* text);
// Everything queued so far leaves the host before what comes after.
void sendflush();

int outboxcount();
const OutMessage& outboxat(int i);
void outboxclear();

// The loop's half: hands every queued message to the peers of its receivers
// that are still connected and, when it reached any, to every spectator;
// then empties the outbox.
void outboxdeliver();
