#include "client/session/session.h"

#include "client/session/clientstate.h"
#include "client/session/connection.h"
#include "client/session/download.h"
#include "client/session/init.h"
#include "client/view/effects.h"
#include "client/view/models.h"
#include "net/connection.h"
#include "simulation/player.h"
#include "world/damage.h"
#include "world/voxelmap.h"

Session session;
const char* const SESSION_LEFT_TEXT = "You left the game";

int sessionbegin(const SessionTarget& target)
{
    sessionreset();
    session = {SESSION_DOWNLOADING, nullptr};
    if (connecttoserver(&clienthost, target.address, target.release, target.port) != 0) {
        sessionend(CONNECT_FAILED_TEXT);
        return -1;
    }
    return 0;
}

int sessiondownload(int drawn)
{
    const char* failure = downloadworld(drawn);
    if (failure) {
        sessionend(failure);
        return -1;
    }
    session.state = SESSION_PLAYING;
    return 0;
}

void sessionend(const char* text)
{
    if (session.state == SESSION_ENDED)
        return;
    if (clienthost.host) {
        disconnectfromserver(&clienthost);
        nethostdestroy(&clienthost);
    }
    session = {SESSION_ENDED, text};
}

void sessionreset()
{
    // The volume and the mouse setting are the player's, not the session's.
    int volume = client.volume, inverty = client.inverty;
    objectsreset();
    clientstatereset();
    client.volume = volume;
    client.inverty = inverty;
    placefixedobjects();
    playersreset();
    damagereset();
    mapreset();
    raybufferreset();
}
