#pragma once
// Chat relay and the vote-kick started and answered by chat commands.
#include "net/messages.h"

void chatmessage(int slot, const ChatMessage& m);
// Per tick: ends a vote whose time ran out.
void votecheck();
