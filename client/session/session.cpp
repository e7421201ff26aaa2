/*
 * Runs the one global session from joining through play to its end, pulling messages from its
 * source and giving each to the download or to play. sessionbegin and sessionbeginrecorded reset
 * the old world before they start a join. sessionservice then has to be called repeatedly, and
 * sessionapply moves the session on to play when the download finishes. Failures go through
 * sessionend, which closes the client's connection and keeps the text for the caller.
 */
#include "client/session/session.h"

#include "client/hud/hudmap.h"
#include "client/session/apply.h"
#include "client/session/clientstate.h"
#include "client/session/connection.h"
#include "client/session/init.h"
#include "client/view/effects.h"
#include "client/view/models.h"
#include "net/connection.h"
#include "net/disconnect.h"
#include "platform/clock.h"
#include "simulation/player.h"
#include "world/damage.h"
#include "world/voxelmap.h"

Session session = {SESSION_NONE, nullptr, {SOURCE_CONNECTION, &clienthost, nullptr, 0, 0, 0}, {}};

namespace {

SessionObserver observer; // setsessionobserver

// The join's game state: a connection's player enters the world, a recorded
// stream's state is only taken (it names no slot of ours).
void finishjoin()
{
    const GameStateMessage& s = session.download.state;
    if (session.source.kind == SOURCE_CONNECTION) {
        enterworld(s);
    } else {
        takegamestate(s);
        buildmapimage();
    }
    session.state = SESSION_PLAYING;
}

int ongoing()
{
    return session.state != SESSION_ENDED;
}

} // namespace

void sessionjoin(const MessageSource& source)
{
    session.state = SESSION_DOWNLOADING;
    session.endtext = nullptr;
    session.source = source;
    downloadstart(&session.download);
}

int sessionbegin(const SessionTarget& target)
{
    sessionreset();
    // The join starts before the connect so that a failure has a live session to end. After an
    // earlier game the state would still be SESSION_ENDED, and sessionend would drop the text.
    sessionjoin(sourceconnection(&clienthost));
    if (connecttoserver(&clienthost, target.address, target.release, target.port) != 0) {
        sessionend(CONNECT_FAILED_TEXT);
        return -1;
    }
    return 0;
}

int sessionbeginrecorded(const uint8_t* world, size_t length)
{
    sessionreset();
    sessionjoin(sourcerecorded());
    // Set after sessionjoin, since downloadstart clears the whole download. From here rows are
    // passed over, and the game state does not load the map again.
    session.download.worldgiven = 1;
    if (const char* failure = worldfrommap(world, length)) {
        sessionend(failure);
        return -1;
    }
    return 0;
}

void sessionapply(const uint8_t* bytes, size_t length)
{
    if (session.state == SESSION_ENDED)
        return;
    // SESSION_NONE counts as play here: without a join under way, messages are applied directly.
    if (session.state != SESSION_DOWNLOADING) {
        applyservermessage(bytes, length);
        return;
    }
    switch (downloadtake(&session.download, bytes, length)) {
    case DOWNLOAD_FAILED:
        sessionend(session.download.fatal);
        break;
    case DOWNLOAD_FINISHED:
        finishjoin();
        break;
    default:
        break;
    }
}

void setsessionobserver(SessionObserver o)
{
    observer = o;
}

int sessionservice(int waitms)
{
    // An already ended session gives 1, because 0 reports only an end that happened during this
    // call.
    if (!ongoing())
        return 1;
    uint32_t start = millisecondcounter();
    SourceMessage m;
    for (;;) {
        uint32_t polled = millisecondcounter();
        int spent = int(polled - start);
        // Each poll may wait only for the time left: with waitms 16 and 10 spent, 6. Once the time
        // is used up it does not wait.
        int status = sourcepoll(&session.source, waitms > spent ? waitms - spent : 0, &m);
        if (status == SOURCE_QUIET) {
            // Only the poll that came back empty counts as silence, not the time spent applying
            // messages.
            session.download.quietms += millisecondcounter() - polled;
            break;
        }
        if (status == SOURCE_LOST) {
            // The server's reason, when it gave one, once in play.
            sessionend(session.state == SESSION_DOWNLOADING ? DOWNLOAD_DISCONNECT_TEXT : disconnecttext(m.reason));
            return 0;
        }
        if (observer && session.source.kind == SOURCE_CONNECTION)
            observer(m.bytes, m.length);
        sessionapply(m.bytes, m.length);
        // Follows every message taken, also one that ended the session, so it stands before the
        // check for the end.
        sourcedone(&m);
        if (!ongoing())
            return 0;
        // Bounds a source that never falls quiet. With waitms 0 the loop runs until a poll finds
        // nothing.
        if (waitms > 0 && int(millisecondcounter() - start) >= waitms)
            break;
    }
    // A recorded source has no timeout, as it is quiet whenever nobody feeds it.
    if (session.state == SESSION_DOWNLOADING && session.source.kind == SOURCE_CONNECTION &&
        downloadsilent(session.download)) {
        sessionend(DOWNLOAD_TIMEOUT_TEXT);
        return 0;
    }
    return 1;
}

void sessionjoinframe(int drawn)
{
    if (!sessionservice(SESSION_JOIN_SLICE_MS) || !drawn || session.state != SESSION_DOWNLOADING)
        return;
    if (downloadescape()) {
        sessionend(DOWNLOAD_QUIT_TEXT);
        return;
    }
    downloadprogress(&session.download, millisecondcounter());
}

int sessiondownload(int drawn)
{
    while (session.state == SESSION_DOWNLOADING)
        sessionjoinframe(drawn);
    return session.state == SESSION_PLAYING ? 0 : -1;
}

int sessiondownloadfrom(NetHost* host)
{
    sessionjoin(sourceconnection(host));
    return sessiondownload(0);
}

void sessionend(const char* text)
{
    if (session.state == SESSION_ENDED)
        return;
    // Only the client's own host is closed; a different one given to sessiondownloadfrom stays
    // open for its caller.
    if (clienthost.host) {
        disconnectfromserver(&clienthost);
        nethostdestroy(&clienthost);
    }
    session.state = SESSION_ENDED;
    session.endtext = text;
}

void sessionreset()
{
    // The volume, the mouse and HUD settings are the player's, not the session's.
    int volume = client.volume, inverty = client.inverty, hudscale = client.hudscale;
    objectsreset();
    clientstatereset();
    // Put back only after clientstatereset, which would overwrite them.
    client.volume = volume;
    client.inverty = inverty;
    client.hudscale = hudscale;
    placefixedobjects();
    playersreset();
    damagereset();
    mapreset();
    raybufferreset();
}
