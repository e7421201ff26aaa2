/*
 * Saves finished frames as PNG files on two independent triggers. checkscreenshotkey and
 * screenshotafter only record a request in file-level state; screenshotframe, which is handed the
 * pixels, serves both, so one frame can yield two files. Both paths write through savescreenshot,
 * which takes the picture's size from xres and yres.
 */
#include "client/hud/screenshot.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "client/hud/hudchat.h"
#include "client/play/bindings.h"
#include "platform/window.h"
#include "render/pngwrite.h"
#include "render/render.h"

namespace {

constexpr int CHAT_KIND_SYSTEM = 4;
constexpr const char* SCREENSHOT_FOLDER = "screenshots";

int keypending;
int framesleft = -1; // frames until the requested test screenshot, -1 none
std::string requestedpath;

// screenshots/YYYYMMDD-HHMMSS.png, with -2, -3 ... when several fall in one second.
std::string freshname()
{
    time_t t = time(nullptr);
    tm local;
    localtime_r(&t, &local);
    char stamp[32];
    strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string base = std::string(SCREENSHOT_FOLDER) + "/" + stamp;
    std::string name = base + ".png";
    // The plain name counts as the first, so numbering starts at 2 and passes over names already
    // on disk.
    for (int n = 2; access(name.c_str(), F_OK) == 0; n++)
        name = base + "-" + std::to_string(n) + ".png";
    return name;
}

void savefromkey(const uint8_t* pixels, int pitch)
{
    char line[96];
    // A folder that already exists is as good as a new one.
    if (mkdir(SCREENSHOT_FOLDER, 0755) != 0 && errno != EEXIST) {
        snprintf(line, sizeof line, "Screenshot failed: cannot make the folder %s", SCREENSHOT_FOLDER);
    } else {
        std::string name = freshname();
        if (savescreenshot(name.c_str(), pixels, pitch))
            snprintf(line, sizeof line, "Screenshot saved to %s", name.c_str());
        else
            snprintf(line, sizeof line, "Screenshot failed: cannot write %s", name.c_str());
    }
    addchatline(line, CHAT_KIND_SYSTEM);
}

} // namespace

void screenshotafter(int frames, const char* path)
{
    framesleft = frames;
    requestedpath = path;
}

void checkscreenshotkey()
{
    if (actiontaken(ACTION_SCREENSHOT))
        keypending = 1;
}

int savescreenshot(const char* path, const uint8_t* pixels, int pitch)
{
    return writepng(path, reinterpret_cast<const uint32_t*>(pixels), pitch, xres, yres);
}

void screenshotframe(const uint8_t* pixels, int pitch)
{
    if (keypending) {
        // Cleared before the write, so a failed save is not retried on the next frame.
        keypending = 0;
        savefromkey(pixels, pitch);
    }
    if (framesleft < 0)
        return;
    // Tests the old value, then decrements: from 2, two calls leave 1 and 0, the third saves and
    // leaves -1, which ends the countdown.
    if (framesleft-- > 0)
        return;
    if (!savescreenshot(requestedpath.c_str(), pixels, pitch))
        fprintf(stderr, "cannot write %s\n", requestedpath.c_str());
    // Reached after a failed write too.
    requestquit();
}
