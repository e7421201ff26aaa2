/*
 * Takes the server from launch to its main loop. servermain resets the shared server record, has
 * the operator choose a map, reads the settings, opens the network and asks the remaining
 * questions before it hands over to serverloop. The helpers store their results in the server
 * record or return them, and report end of input or a fatal problem as a negative value, which
 * ends the start-up. Their order matters, because later steps use what earlier ones stored.
 */
#include "server/startup.h"

#include "net/gameport.h"
#include "net/connection.h"
#include "net/master.h"
#include "net/release.h"
#include "net/transport.h"
#include "platform/clock.h"
#include "platform/config.h"
#include "platform/console.h"
#include "platform/gamefolder.h"
#include "server/demorecord.h"
#include "server/fairplay.h"
#include "server/loop.h"
#include "server/query.h"
#include "server/rules.h"
#include "server/serverstate.h"
#include "server/spectators.h"
#include "simulation/player.h"
#include "world/detach.h"
#include "world/edit.h"
#include "world/mapfile.h"
#include "world/mapgen.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

constexpr int DEFAULT_CAPLIMIT = 3;
constexpr int ANSWER_SIZE = 256;

// The next non-blank answer line with its leading white space skipped, as a
// pattern starting with "\n" reads it. -1 at end of input.
int readanswer(char* line, const char** answer)
{
    for (;;) {
        if (consolereadline(line, ANSWER_SIZE) < 0)
            return -1;
        // isspace needs an unsigned char value; a plain negative char would be undefined
        // behaviour.
        const char* p = line;
        while (*p && isspace((unsigned char)*p))
            p++;
        if (*p) {
            *answer = p;
            // The answer points into the caller's line buffer, so it is valid only until the next
            // read into it.
            return 0;
        }
    }
}

// "%31[ a-zA-Z0-9]": up to 31 letters, digits and spaces.
void takename(const char* answer, char* out)
{
    int n = 0;
    // Stops at the first other character, so "my map.vxl" gives "my map". out needs 32 bytes.
    while (n < 31 && (isalnum((unsigned char)answer[n]) || answer[n] == ' '))
        out[n] = answer[n], n++;
    out[n] = 0;
}

int choosemap()
{
    char line[ANSWER_SIZE];
    const char* answer;
    for (;;) {
        printf("Type 'gen' to generate a map or mapname to load a map (exclude .vxl extension)\n");
        if (readanswer(line, &answer) < 0)
            return -1;
        char name[32];
        takename(answer, name);
        // Stored before loading is tried; after a failure the next answer replaces it.
        snprintf(server.mapname, sizeof server.mapname, "%s", name);
        // "gen" is reserved, so a file vxl/gen.vxl cannot be chosen here.
        if (strcmp(name, "gen") == 0) {
            printf("Generating Map...\n");
            fflush(stdout);
            // The wall clock is the seed, so starts in different seconds pass different seeds.
            mapgenerate(uint32_t(wallseconds()));
            return 0;
        }
        char path[48];
        // takename lets no slash or dot through, so the path stays inside the vxl folder.
        snprintf(path, sizeof path, "vxl/%s.vxl", name);
        MapProblem problem;
        int result = mapreadfile(path, &problem);
        if (result == MAPREAD_OK)
            return 0;
        // Only a refused map gets a reason; after any other failure the question is simply asked
        // again.
        if (result == MAPREAD_REFUSED)
            printf("Map %s refused: %s\n", path, problem.text);
    }
}

int readcaplimit()
{
    char value[64];
    int caplimit = DEFAULT_CAPLIMIT;
    if (readconfigvalue("caplimit", value, sizeof value))
        caplimit = atoi(value);
    // Held to 1..63: "100" becomes 63, and text that is no number reads as 0 and becomes 1.
    // Without the key the default of 3 stands.
    return caplimit < 1 ? 1 : caplimit > 63 ? 63 : caplimit;
}

// Fair play is on unless config.ini says "fairplay 0".
int readfairplay()
{
    char value[64];
    // Only the exact text "0" turns it off; a missing key or any other value leaves it on.
    return !readconfigvalue("fairplay", value, sizeof value) || strcmp(value, "0") != 0;
}

uint16_t readport()
{
    GamePortSetting setting = readgameport();
    if (setting.invalid)
        printf("config.ini: port %s is not a port number (1..65535), using %u\n", setting.value, unsigned(setting.port));
    return setting.port;
}

// The build of the client that joining players must run: client.exe beside
// the server program (in the game folder of a build, PREFIX/lib/brickfray
// installed). The server keeps working in the folder it was started in, so
// that its settings, maps, bans and demos all lie in that one folder.
int readreleasevalue()
{
    char exepath[FOLDER_PATH_SIZE], folder[FOLDER_PATH_SIZE], clientpath[FOLDER_PATH_SIZE + 16];
    // programfolder needs the path that ownexecutable has just filled in, so the order of the two
    // calls is fixed.
    if (ownexecutable(exepath, sizeof exepath) != 0 || programfolder(exepath, folder, sizeof folder) != 0)
        return -1;
    snprintf(clientpath, sizeof clientpath, "%s/client.exe", folder);
    // Opened only to tell a missing client from one whose release value cannot be computed, as the
    // two have different messages.
    FILE* f = fopen(clientpath, "rb");
    if (!f) {
        printf("The client must be in same directory as server\n");
        consolepause();
        return -1;
    }
    fclose(f);
    if (releasevalueoffile(clientpath, &server.releasevalue) != 0) {
        printf("Could not open client for version checks\n");
        consolepause();
        return -1;
    }
    return 0;
}

int askmaxplayers()
{
    char line[ANSWER_SIZE];
    const char* answer;
    int value = 0;
    for (;;) {
        printf("Enter Max Players (between 1 and 32):\n");
        if (readanswer(line, &answer) < 0)
            return -1;
        // "%i": decimal, 0x hexadecimal or 0-prefixed octal; only the low 8 bits
        // count and a non-number keeps the previous value.
        char* end;
        // "0x20" gives 32 and is accepted, "257" wraps to 1 and is accepted too, and "300" wraps
        // to 44 and is asked again.
        long long n = strtoll(answer, &end, 0);
        if (end != answer)
            value = int(n & 255);
        if (value >= 1 && value <= 32)
            return value;
    }
}

int askservername()
{
    char line[ANSWER_SIZE];
    const char* answer;
    do {
        printf("Enter Server Name (A-Z, 0-9, max 31):\n");
        if (readanswer(line, &answer) < 0)
            return -1;
        takename(answer, server.servername);
    } while (server.servername[0] == ' ');
    return 0;
}

// Needs the release value, player maximum, spectator limit and port to be set already, as they
// size the host and its connection limits.
int createhost()
{
    // Players and spectators share the host; each kind is held to its own
    // number of peers, so a full server refuses a player as it always has.
    const NetConnectLimit limits[] = {{server.releasevalue, server.maxplayers},
                                      {spectatorconnectdata(server.releasevalue), spectatorlimit()}};
    // Room for both kinds together: 32 players and 8 spectators make 40 peers.
    if (gamehostcreate(&server.game, server.maxplayers + spectatorlimit(), server.port) != 0 ||
        nethostlimitconnects(&server.game, limits, 2) != 0) {
        printf("Error creating server\n");
        consolepause();
        return -1;
    }
    serverqueryinstall();
    printf("Started Server\n");
    return 0;
}

int askadvertise()
{
    char line[ANSWER_SIZE];
    const char* answer;
    for (;;) {
        printf("Advertise on master server? (y/n):\n");
        if (readanswer(line, &answer) < 0)
            return -1;
        // Only the first letter counts, in either case; any other letter repeats the question.
        if (*answer == 'N' || *answer == 'n')
            return 0;
        if (*answer != 'Y' && *answer != 'y')
            continue;
        printf("yes\nConnecting to Master Game Server\n");
        fflush(stdout);
        char hostname[64];
        masterhostname(hostname, sizeof hostname);
        if (masterconnect(&server.master, hostname, masterport()) != 0) {
            // Failing to connect is not fatal: the server goes on without being advertised. Only a
            // failure to send the server info ends the start-up.
            printf("Error connecting to master server...\n");
        } else {
            printf("Sending server info\n");
            if (mastersendinfo(&server.master, server.maxplayers, server.servername, server.port) != 0) {
                printf("Error sending server info!\n");
                consolepause();
                return -1;
            }
            printf("Sent!\n");
        }
        printf("Done!\nIf you're disconnected from the master server, check port settings, disable extra network "
               "devices, and check for game updates\n");
        return 0;
    }
}

void resetbookkeeping()
{
    server.playercount = 0;
    server.masterpending = 0;
    server.nextmasterupdate = 0;
    server.newsecond = 0;
    server.lastsecond = wallseconds();
    server.voteend = 0;
    // 0 is a valid slot, so -1 marks that no vote has a target.
    server.votetarget = -1;
    server.votercount = 0;
    // Last round state to be set; it draws surface columns, so the map must be in place.
    placeobjectives();
}

} // namespace

int servermain()
{
    for (PlayerState& p : players)
        p.connected = 0;
    server.grenadecount = 0;
    clockreset();
    server.previoustick = -1.0f;
    server.now = 0;
    editreset();
    // Line buffering makes each finished line appear at once even when the output goes to a pipe
    // or file.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    // Set before the first setting is read further down.
    configreportto(stdout);
    if (choosemap() < 0)
        return -1;
    mapload();
    // Floating chunks must be gone before resetbookkeeping places the objects, or an object could
    // be put on top of one.
    detachsweep();
    resetbookkeeping();
    server.caplimit = readcaplimit();
    fairplaysetup(readfairplay());
    server.port = readport();
    demosettingsread();
    // The limit has to be known before createhost sizes the host.
    spectatorsread();
    spectatorsreset();
    if (netstartup() != 0)
        return -1;
    if (readreleasevalue() < 0) {
        // From here on the network is started, so a failed start-up has to close it; the earlier
        // exits had nothing to close.
        netshutdown();
        return -1;
    }
    bansload(&server.bans, BANS_FILE, serversecond());
    printf("REMEMBER TO OPEN/FORWARD UDP PORT %u ON YOUR ROUTER\n", unsigned(server.port));
    server.maxplayers = askmaxplayers();
    // The chain stops at the first failure and keeps the order: the host needs the player maximum,
    // and advertising sends the name and comes after the host is open.
    if (server.maxplayers < 0 || askservername() < 0 || createhost() < 0 || askadvertise() < 0) {
        servershutdown();
        return -1;
    }
    printf("Server Setup Finished!\n\"kick #\" to kick player #\n\"quit\" to quit\n");
    fflush(stdout);
    server.consoleline[0] = 0;
    // Comes after the last question, since readanswer works on whole lines.
    consolerawmode();
    consolequitonsignals();
    demorecordstart();
    return serverloop();
}
