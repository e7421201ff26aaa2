#pragma once
// Chat relay and the vote-kick started and answered by chat commands.
void chatmessage(int slot, const unsigned char* data, int length);
// Per tick: ends a vote whose time ran out.
void votecheck();
