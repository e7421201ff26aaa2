/*
 * Defines the one shared ServerState and the wall-clock second used for rule timing.
 */
#include "server/serverstate.h"

#include "platform/clock.h"

ServerState server;

int64_t serversecond()
{
    return wallseconds();
}
