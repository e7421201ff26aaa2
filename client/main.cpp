// The client program: processor check, start-up, the window and its services,
// then the program's modes frame by frame until the window closes: the server
// browser, and the sessions joined from it, which return to it when they end.
// Started with an address, the program plays that one session: its end text
// is shown and the program stops, as it always has.
//
// Usage: client.exe [--screenshot-after N FILE] [--spectate] [ADDRESS]
//        client.exe [--screenshot-after N FILE] --demo FILE
// Options come first and are taken off before the address entry is read.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <unistd.h>

#include "client/frame.h"
#include "client/menu/browser.h"
#include "client/hud/screenshot.h"
#include "client/session/clientstate.h"
#include "client/session/init.h"
#include "client/session/session.h"
#include "client/watch/demowatch.h"
#include "client/watch/watchframe.h"
#include "platform/fatal.h"
#include "platform/filebytes.h"
#include "platform/input.h"
#include "platform/sound.h"
#include "platform/window.h"
#include "render/render.h"

namespace {

constexpr uint32_t CPU_FPU = 1u << 0, CPU_TSC = 1u << 4;

int spectate = 0;     // --spectate: watch the server's game without a player
const char* demopath; // --demo FILE: a recording to play instead of a server to join

// Takes the leading options; answers the index of the first address argument,
// or -1 after printing what is wrong.
int readoptions(int argc, char** argv)
{
    int i = 1;
    while (i < argc && strncmp(argv[i], "--", 2) == 0) {
        if (strcmp(argv[i], "--screenshot-after") == 0 && i + 2 < argc) {
            char* end;
            long frames = strtol(argv[i + 1], &end, 10);
            if (*end || frames < 0 || frames > INT_MAX) {
                fprintf(stderr, "--screenshot-after: %s is not a frame count\n", argv[i + 1]);
                return -1;
            }
            screenshotafter(int(frames), argv[i + 2]);
            i += 3;
        } else if (strcmp(argv[i], "--spectate") == 0) {
            spectate = 1;
            i++;
        } else if (strcmp(argv[i], "--demo") == 0 && i + 1 < argc) {
            demopath = argv[i + 1];
            i += 2;
        } else {
            fprintf(stderr, "usage: client.exe [--screenshot-after FRAMES FILE.png] [--spectate] [ADDRESS]\n"
                            "       client.exe [--screenshot-after FRAMES FILE.png] --demo FILE\n");
            return -1;
        }
    }
    return i;
}

// The address entry: the remaining arguments joined by single spaces.
std::string joinarguments(int first, int argc, char** argv)
{
    std::string entry;
    for (int i = first; i < argc; i++) {
        if (i > first)
            entry += ' ';
        entry += argv[i];
    }
    return entry;
}

// The program's modes. Each frame runs the current one, which answers the
// next; a new mode is a value here and a case in runmode.
enum Mode { MODE_BROWSER, MODE_JOIN, MODE_PLAY, MODE_DEMO };

struct Program {
    SessionTarget target;
    int frombrowser; // sessions return to the browser when they end
};

// An ended session: back to the browser with its text, or, for the session
// of the command line, the text shown and the program's end (quietly when
// the player left).
int sessionover(Program& p)
{
    if (p.frombrowser) {
        browseropen(session.endtext);
        return MODE_BROWSER;
    }
    if (session.endtext != SESSION_LEFT_TEXT)
        fatalerror(session.endtext);
    requestquit();
    return MODE_PLAY;
}

int runmode(Program& p, int mode)
{
    switch (mode) {
    case MODE_BROWSER: {
        int choice = browserframe(&p.target.address, &p.target.port, &p.target.spectate);
        if (choice == BROWSER_QUITS)
            requestquit();
        return choice == BROWSER_JOINS ? MODE_JOIN : MODE_BROWSER;
    }
    case MODE_DEMO:
        demowatchrun(); // until Esc or the window's close
        requestquit();
        return MODE_DEMO;
    case MODE_JOIN:
        watchreset(); // a watch before it leaves no camera or HUD behind
        if (sessionbegin(p.target) != 0)
            return sessionover(p);
        return MODE_PLAY;
    default:
        // The session's frames: the map download first (its progress screen
        // and Esc), then play.
        if (session.state == SESSION_ENDED)
            return sessionover(p);
        clientframe();
        return MODE_PLAY;
    }
}

// Window, sound and input: 1 when they run; 0 after a failure, with the
// client shut down.
int startservices()
{
    if (initvideo(xres, yres) != 1) {
        clientshutdown();
        return 0;
    }
    initsound();
    setmastervolume(client.volume);
    if (initinput() != 1) {
        shutdownsound();
        shutdownvideo();
        clientshutdown();
        return 0;
    }
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    uint32_t features = cpufeatures();
    if ((features & (CPU_FPU | CPU_TSC)) != (CPU_FPU | CPU_TSC)) {
        showmessage("Brickfray", "Sorry, this program requires FPU&RDTSC support (>=Pentium)");
        return -1;
    }
    int first = readoptions(argc, argv);
    if (first < 0)
        return 2;
    clearinputstate();
    std::string entry = joinarguments(first, argc, argv);

    char exepath[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exepath, sizeof exepath - 1);
    if (n <= 0)
        return -1;
    exepath[n] = 0;

    // A recording is read where it was named, before the program's folder
    // becomes the working one.
    std::vector<uint8_t> demo;
    if (demopath && readwholefile(demopath, &demo) != 0) {
        fprintf(stderr, "Cannot read %s\n", demopath);
        return 1;
    }

    // A fatal error or the window's close releases the network last.
    setshutdownhook(clientshutdown);
    Program program{};
    if (clientinit(exepath, entry.c_str(), demopath ? nullptr : &program.target) < 0)
        return -1;
    program.target.spectate = spectate;
    char why[200];
    if (demopath && !demowatchopen(demo.data(), demo.size(), why, sizeof why)) {
        std::string text = std::string(demopath) + ": " + why;
        fatalerror(text.c_str());
    }
    program.frombrowser = !demopath && !entrynamesserver(entry.c_str());
    int mode = demopath ? MODE_DEMO : MODE_BROWSER;
    if (!demopath && !program.frombrowser) {
        // The server of the command line is asked before the window opens:
        // no window flashes up for a server that is not there.
        if (sessionbegin(program.target) != 0)
            fatalerror(session.endtext);
        mode = MODE_PLAY;
    }
    if (!startservices())
        return 0;
    pumpmessages();
    if (program.frombrowser)
        browseropen(nullptr);
    while (!quitrequested) {
        mode = runmode(program, mode);
        pumpmessages();
    }
    browserclose();
    shutdowninput();
    shutdownsound();
    shutdownvideo();
    clientshutdown();
    return 0;
}
