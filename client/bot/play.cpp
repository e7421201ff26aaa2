#include "client/bot/play.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/stat.h>

#include "client/bot/brain.h"
#include "client/frame.h"
#include "client/play/localplayer.h"
#include "client/session/clientstate.h"
#include "client/session/init.h"
#include "client/session/session.h"
#include "net/gameport.h"
#include "net/joinaddress.h"
#include "net/queryclient.h"
#include "net/transport.h"
#include "platform/fatal.h"
#include "platform/gamefolder.h"
#include "platform/input.h"
#include "world/mapfile.h"

namespace {

// After its play time a bot keeps its hands off and follows the game this
// long, so that every edit and grenade already under way reaches its map and
// the blocks it shot at get their colours back (10 s after the last hit).
constexpr double SETTLE_SECONDS = 13;
// Bots started together choose their teams one after the other, this far
// apart, each seeing the choices before it.
constexpr double TEAM_CHOICE_SPACING = 0.2;

volatile sig_atomic_t stoprequested = 0;
volatile sig_atomic_t dumprequested = 0;
volatile sig_atomic_t settlerequested = 0;

BotMind mind;
char botname[16];
char dumpfile[4096];

double monotonic()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The bot's map as the client's own save writes it.
void dumpmap()
{
    if (!dumpfile[0])
        return;
    char temporary[4200];
    snprintf(temporary, sizeof temporary, "%s.part", dumpfile);
    FILE* file = fopen(temporary, "wb");
    int saved = file && mapsave(file); // closes the file
    if (saved && rename(temporary, dumpfile) == 0)
        fprintf(stderr, "%s: map written to %s\n", botname, dumpfile);
    else
        fprintf(stderr, "%s: could not write the map to %s: %s\n", botname, dumpfile, strerror(errno));
}

// A bot that cannot join or loses the server ends with a failure status
// (the client's fatal errors end it with 0), so that scripts can tell.
void botfatal(const char* text)
{
    fprintf(stderr, "%s: %s\n", botname, text);
    clientshutdown();
    exit(1);
}

void report()
{
    PlayerState* p = localstate();
    fprintf(stderr, "%s: slot %d team %d, %d digs, %d builds, %d shots, %d throws\n", botname,
            client.localplayer, p ? p->team : -1, mind.digs, mind.builds, mind.shots, mind.throws);
}

} // namespace

void botrequeststop()
{
    stoprequested = 1;
}

void botrequestdump()
{
    dumprequested = 1;
}

void botrequestsettle()
{
    settlerequested = 1;
}

namespace {

// The server of HOST[:PORT] (--port, else config.ini's port, when none is
// written), asked with the server query before joining: 0 when it answers
// with a free slot; otherwise a line saying why not and 1.
int findserver(const BotOptions& o, JoinAddress* target)
{
    uint16_t port = o.port > 0 ? uint16_t(o.port) : readgameport().port;
    JoinAddressStatus status = joinaddressresolve(o.host, port, target);
    if (status != JOIN_ADDRESS_OK) {
        fprintf(stderr, "%s: %s: %s\n", botname, o.host, joinaddressproblem(status));
        return 1;
    }
    const char* name = target->host[0] ? target->host : o.host;
    QueryResult found;
    QueryStatus asked = queryserver(target->address, target->port, NET_WAIT_MS, &found);
    if (asked != QUERY_ANSWERED) {
        fprintf(stderr, "%s: no server answers at %s:%u%s\n", botname, name, unsigned(target->port),
                asked == QUERY_FAILED ? " (no socket to ask from)" : "");
        return 1;
    }
    if (o.spectate && found.answer.spectators >= found.answer.spectatorlimit) {
        fprintf(stderr, "%s: the server \"%s\" at %s:%u has no spectator place free (%d of %d)\n", botname,
                found.answer.servername, name, unsigned(target->port), found.answer.spectators,
                found.answer.spectatorlimit);
        return 1;
    }
    if (!o.spectate && found.answer.playercount >= found.answer.maxplayers) {
        fprintf(stderr, "%s: the server \"%s\" at %s:%u is full (%d of %d players)\n", botname,
                found.answer.servername, name, unsigned(target->port), found.answer.playercount,
                found.answer.maxplayers);
        return 1;
    }
    return 0;
}

} // namespace

int runbot(const BotOptions& o, int number, const char* exepath, double start)
{
    snprintf(botname, sizeof botname, o.spectate ? "Spectator%d" : "Bot%d", number);
    if (o.dump)
        dumppath(o.dump, o.count, number, dumpfile, sizeof dumpfile);
    // client.exe lies beside the bot, installed or in a build's game folder.
    char releasefile[FOLDER_PATH_SIZE];
    if (programfolder(exepath, releasefile, sizeof releasefile - 16) != 0 || enterplayerfolder(exepath) != 0) {
        fprintf(stderr, "%s: cannot enter the folder of %s\n", botname, exepath);
        return 1;
    }
    strcat(releasefile, "/client.exe");
    JoinAddress server;
    if (findserver(o, &server) != 0)
        return 1;
    setfatalpresenter(botfatal);
    clearinputstate();
    SessionTarget target;
    if (clientinitheadless(releasefile, server.address, server.port, &target) < 0)
        return 1;
    target.spectate = o.spectate;
    // A session that ends ends the bot with its text.
    if (sessionbegin(target) != 0 || sessiondownload(0) != 0)
        fatalerror(session.endtext);
    snprintf(client.name, sizeof client.name, "%s", botname);
    if (PlayerState* p = localstate())
        snprintf(p->name, sizeof p->name, "%s", botname);
    botmindinit(mind, number, o.skill, o.seed);
    double inworld = monotonic(); // downloads that end together still choose in turn

    double settleat = o.seconds > 0 ? start + o.seconds : 0;
    while (!stoprequested) {
        if (settlerequested && (settleat == 0 || settleat > monotonic()))
            settleat = monotonic();
        if (settleat > 0 && monotonic() >= settleat) {
            mind.passive = 1;
            if (monotonic() >= settleat + SETTLE_SECONDS)
                break;
        }
        if (dumprequested) {
            dumprequested = 0;
            dumpmap();
        }
        if (!clientframedue())
            continue;
        mind.mayjoin = monotonic() >= inworld + TEAM_CHOICE_SPACING * (number - 1);
        if (!o.spectate)
            botthink(mind);
        if (!clientsimulate())
            fatalerror(session.endtext);
        clientplaceplayers();
    }
    report();
    dumpmap();
    clientshutdown();
    return 0;
}
