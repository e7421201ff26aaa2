// The client program: processor check, start-up, the window and its services,
// the map download, then frames until the window closes.
//
// Usage: client.exe [--screenshot-after N FILE] ADDRESS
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
#include "client/hud/screenshot.h"
#include "client/session/clientstate.h"
#include "client/session/init.h"
#include "client/session/session.h"
#include "client/watch/demowatch.h"
#include "platform/fatal.h"
#include "platform/filebytes.h"
#include "platform/input.h"
#include "platform/sound.h"
#include "platform/window.h"
#include "render/render.h"

namespace {

constexpr uint32_t CPU_FPU = 1u << 0, CPU_TSC = 1u << 4;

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
        } else if (strcmp(argv[i], "--demo") == 0 && i + 1 < argc) {
            demopath = argv[i + 1];
            i += 2;
        } else {
            fprintf(stderr, "usage: client.exe [--screenshot-after FRAMES FILE.png] ADDRESS\n"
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
    SessionTarget target;
    if (clientinit(exepath, entry.empty() ? nullptr : entry.c_str(), demopath ? nullptr : &target) < 0)
        return -1;
    char why[200];
    if (demopath && !demowatchopen(demo.data(), demo.size(), why, sizeof why)) {
        std::string text = std::string(demopath) + ": " + why;
        fatalerror(text.c_str());
    }
    // No menu to go back to yet: a session that ends stops the program with
    // its text.
    if (!demopath && sessionbegin(target) != 0)
        fatalerror(session.endtext);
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
    pumpmessages();
    if (demopath)
        demowatchrun();
    // The frames run the map download first (its progress screen and Esc).
    while (!quitrequested) {
        clientframe();
        if (session.state == SESSION_ENDED)
            fatalerror(session.endtext);
        pumpmessages();
    }
    shutdowninput();
    shutdownsound();
    shutdownvideo();
    clientshutdown();
    return 0;
}
