/*
 * Hands the whole run to servermain and returns its result as the exit code.
 */
#include "server/startup.h"

int main()
{
    return servermain();
}
