#include "server/loop.h"

#include "net/connection.h"
#include "net/master.h"
#include "platform/clock.h"
#include "server/budget.h"
#include "server/chat.h"
#include "server/fairplay.h"
#include "server/commands.h"
#include "server/demorecord.h"
#include "platform/console.h"
#include "server/grenades.h"
#include "server/receive.h"
#include "server/players.h"
#include "server/query.h"
#include "server/rules.h"
#include "server/outbox.h"
#include "server/serverstate.h"
#include "server/spectators.h"
#include "simulation/player.h"
#include "world/detach.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr float TICK_SECONDS = 1.0f / 60.0f;
// Every pending event is handled in its tick; this bound only keeps a storm of
// datagrams from holding one tick for ever (what is left waits for the next).
constexpr int EVENTS_PER_TICK_MAX = 8192;
// A service that yields no event reads at most 256 datagrams. During a join
// burst on a busy machine a tick took seconds and 32 downloading peers sent
// more acknowledgements than that: megabytes of them waited in the socket,
// and ENet dropped peers whose acknowledgements it had not read for 5 s. A
// tick reads on while datagrams wait, up to this many services without an
// event (64 Ki datagrams).
constexpr int QUIET_SERVICES_PER_TICK_MAX = 256;

void received(int slot, const uint8_t* data, int length)
{
    if (!budgetspend(slot)) {
        char reason[64];
        snprintf(reason, sizeof reason, "more than %d messages a second", MESSAGE_BUDGET_PER_SECOND);
        dropplayer(slot, reason);
        return;
    }
    handlemessage(slot, data, length);
}

void handleevent(NetEvent& event)
{
    int slot, place;
    switch (event.type) {
    case NET_EVENT_CONNECT:
        if (event.data == spectatorconnectdata(server.releasevalue))
            spectatoraccept(event);
        else
            playeraccept(event);
        break;
    case NET_EVENT_DISCONNECT:
        slot = peerslot(event.peer);
        place = peerspectator(event.peer);
        if (slot >= 0)
            removeplayer(slot, slot == server.votetarget);
        else if (place >= 0)
            spectatorleft(place);
        break;
    case NET_EVENT_RECEIVE:
        slot = peerslot(event.peer);
        place = peerspectator(event.peer);
        if (slot >= 0)
            received(slot, event.bytes, int(event.length));
        else if (place >= 0)
            spectatorreceived(place);
        neteventdone(&event);
        break;
    default:
        break;
    }
}

void servicegamehost()
{
    NetEvent event;
    for (int events = 0, quiet = 0; events < EVENTS_PER_TICK_MAX && quiet < QUIET_SERVICES_PER_TICK_MAX;) {
        if (netservice(&server.game, &event, 0) <= 0) {
            if (!nethostwaiting(&server.game))
                break;
            quiet++;
            continue;
        }
        events++;
        handleevent(event);
        // What the event's rules sent leaves before the next event is taken,
        // while the slots it was addressed to are still the same players.
        outboxdeliver();
    }
    // The acknowledgements just read opened windows: what waited for them
    // leaves in this tick, not the next.
    netfeedheld(&server.game);
    netflush(&server.game);
}

void updateplayers(int64_t second)
{
    for (int i = 0; i < MAX_PLAYERS; i++) {
        PlayerState& p = players[i];
        if (!p.connected || p.team < 0)
            continue;
        if (!p.alive) {
            if (second > p.respawnat)
                spawnannounce(i, 0);
            continue;
        }
        int fall = playermove(i, server.dt, server.now);
        if (fall > 0)
            damageplayer(i, NO_ATTACKER, fall);
        if (server.newsecond) {
            if (p.blockrate > 0)
                p.blockrate -= 3;
            sendposition(i, TO_JOINED_OTHERS);
        }
        // A fatal fall ends the tick's business for this player.
        if (p.alive)
            objectivecheck(i);
    }
}

// A whole second is one that began and ended while the loop ran.
void counttick()
{
    server.ticks++;
    if (!server.newsecond)
        return;
    int inlast = int(server.ticks - 1 - server.ticksatsecond);
    server.ticksatsecond = server.ticks - 1;
    if (server.secondsseen++ == 0)
        return; // the start of the first whole second
    server.secondticks = inlast;
    if (!server.fewestknown || inlast < server.fewestticks)
        server.fewestticks = inlast;
    server.fewestknown = 1;
}

} // namespace

void servertick()
{
    server.previoustick = server.now;
    if (server.master.host && masterservice(&server.master)) {
        printf("%s", MASTER_DISCONNECT_TEXT);
        consolereprint();
    }
    budgetrefill(server.dt);
    netsharewindows(&server.game);
    servicegamehost();
    int64_t second = serversecond();
    votecheck();
    server.newsecond = second != server.lastsecond;
    server.lastsecond = second;
    counttick();
    mastercount(&server.master, &server.playercount, &server.masterpending, &server.nextmasterupdate, second);
    updateplayers(second);
    fairplaytick();
    settleobjects();
    grenadesupdate(server.now, server.dt);
    detachscan();
    detachserverhandle();
    outboxdeliver();
    demorecordtick();
}

void serveridle()
{
    serveranswerwaiting();
    if (server.game.host)
        netpump(&server.game);
}

void servershutdown()
{
    demorecordstop();
    if (server.master.peer)
        masterdisconnect(&server.master);
    nethostdestroy(&server.master);
    nethostdestroy(&server.game);
    netshutdown();
}

int serverloop()
{
    for (;;) {
        if (int signal = consolequitsignal()) {
            printf("\n%s: quitting\n", strsignal(signal));
            servershutdown();
            return 0;
        }
        int key;
        if (consolepollkey(&key)) {
            if (consolekey(key) == CONSOLE_QUIT) {
                servershutdown();
                return 0;
            }
            continue;
        }
        float now = clockseconds();
        float dt = fabsf(now - server.previoustick);
        if (dt < TICK_SECONDS) {
            serveridle();
            sleepbefore(TICK_SECONDS - dt);
            continue;
        }
        server.now = now;
        server.dt = dt;
        servertick();
    }
}
