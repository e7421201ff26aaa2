/*
 * Runs Xvfb as a child process and drives it through command line tools. start() checks for the
 * tools, forks the server and reads the display number it chose from a pipe. That number then goes
 * into the command lines that xdotool(), findwindow() and screenshot() hand to a shell, so these
 * need a successful start() first. Screenshots come back as a PPM stream, which readppm() turns
 * into packed pixels and saveppm() can write out again. stop() ends and reaps the child, and the
 * destructor calls it too.
 */
#include "xserver.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int START_TIMEOUT_MS = 10000;
constexpr int WINDOW_TIMEOUT_MS = 5000;
constexpr int STOP_TIMEOUT_MS = 2000;

// Reads a binary PPM (P6, maxval 255) from a pipe.
bool readppm(FILE* in, Screenshot* shot)
{
    int w, h, maxval;
    if (fscanf(in, "P6 %d %d %d", &w, &h, &maxval) != 3 || maxval != 255 || w <= 0 || h <= 0)
        return false;
    fgetc(in);  // the single white space before the samples
    std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
    if (fread(rgb.data(), 1, rgb.size(), in) != rgb.size())
        return false;
    shot->width = w;
    shot->height = h;
    shot->pixels.resize(size_t(w) * size_t(h));
    for (size_t i = 0; i < shot->pixels.size(); i++)
        shot->pixels[i] = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    return true;
}

}  // namespace

bool saveppm(const Screenshot& shot, const std::string& path)
{
    FILE* out = fopen(path.c_str(), "wb");
    if (!out)
        return false;
    fprintf(out, "P6\n%d %d\n255\n", shot.width, shot.height);
    for (uint32_t p : shot.pixels) {
        uint8_t rgb[3] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
        fwrite(rgb, 1, 3, out);
    }
    return fclose(out) == 0;
}

bool haveprograms(const std::vector<std::string>& names, std::string* missing)
{
    for (const std::string& name : names) {
        // command -v is built into the shell, so system() is needed to run it. The name goes in
        // unquoted and has to be a plain word.
        std::string command = "command -v ";
        command += name;
        command += " >/dev/null 2>&1";
        if (system(command.c_str()) != 0) {
            *missing = name;
            return false;
        }
    }
    return true;
}

XServer::~XServer()
{
    stop();
}

bool XServer::start(int width, int height, std::string* problem)
{
    std::string missing;
    if (!haveprograms({"Xvfb", "xdotool", "xwd", "xwininfo", "xwdtopnm", "pamdepth"}, &missing)) {
        *problem = missing + " is not installed (scripts/install-deps.sh installs it)";
        return false;
    }
    int fds[2];
    if (pipe(fds) != 0) {
        *problem = "no pipe";
        return false;
    }
    char screen[32];
    snprintf(screen, sizeof screen, "%dx%dx24", width, height);
    // A failed fork takes the same way out as a server that dies early: pid is -1, the read below
    // meets end of file, and stop() does nothing for a pid that is not positive.
    pid = fork();
    if (pid == 0) {
        // The server goes with the test, however the test ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        dup2(fds[1], 3);
        // When the pipe's read end was itself 3, dup2 has already replaced it, and closing it here
        // would cut off the display pipe.
        if (fds[0] != 3)
            close(fds[0]);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    // With the parent's copy of the write end gone, a server that exits early gives end of file at
    // once instead of a ten second wait.
    close(fds[1]);
    char number[16] = {0};
    size_t got = 0;
    pollfd wait = {fds[0], POLLIN, 0};
    while (got < sizeof number - 1 && !memchr(number, '\n', got) && poll(&wait, 1, START_TIMEOUT_MS) > 0) {
        ssize_t n = read(fds[0], number + got, sizeof number - 1 - got);
        if (n <= 0)
            break;
        got += size_t(n);
    }
    close(fds[0]);
    if (!memchr(number, '\n', got)) {
        *problem = "Xvfb did not report its display";
        stop();
        return false;
    }
    display = atoi(number);
    char name[16];
    snprintf(name, sizeof name, ":%d", display);
    setenv("DISPLAY", name, 1);
    // Without this SDL falls back to its offscreen driver when the server is gone.
    setenv("SDL_VIDEODRIVER", "x11", 1);
    return true;
}

void XServer::stop()
{
    if (pid <= 0)
        return;
    // An X server can miss a terminate request that comes while it is busy:
    // it gets a moment, then is killed.
    kill(pid, SIGTERM);
    for (int waited = 0; waited < STOP_TIMEOUT_MS && waitpid(pid, nullptr, WNOHANG) == 0; waited += 10)
        usleep(10000);
    // If the loop above reaped the child, this returns -1 and not 0, so no SIGKILL goes to a pid
    // that is no longer ours.
    if (waitpid(pid, nullptr, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    pid = -1;
}

int XServer::xdotool(const std::string& arguments) const
{
    char prefix[48];
    snprintf(prefix, sizeof prefix, "DISPLAY=:%d xdotool ", display);
    std::string command = prefix;
    command += arguments;
    command += " >/dev/null 2>&1";
    return system(command.c_str());
}

std::string XServer::findwindow(const std::string& name) const
{
    char command[64];
    snprintf(command, sizeof command, "xwininfo -root -children -display :%d 2>/dev/null", display);
    // xwininfo prints titles in double quotes; searching with them keeps "Edit" from matching a
    // window called "Editor".
    std::string quoted = "\"";
    quoted += name;
    quoted += "\"";
    for (int waited = 0; waited < WINDOW_TIMEOUT_MS; waited += 20) {
        FILE* in = popen(command, "r");
        if (!in)
            return "";
        char line[512];
        std::string id;
        while (fgets(line, sizeof line, in))
            if (id.empty() && strstr(line, quoted.c_str())) {
                char window[32];
                if (sscanf(line, " %31s", window) == 1)
                    id = window;
            }
        pclose(in);
        if (!id.empty())
            return id;
        usleep(20000);
    }
    return "";
}

bool XServer::screenshot(Screenshot* shot) const
{
    char command[96];
    snprintf(command, sizeof command, "xwd -silent -root -display :%d | xwdtopnm 2>/dev/null | pamdepth 255", display);
    FILE* in = popen(command, "r");
    if (!in)
        return false;
    // The result is kept so that pclose still runs, and reaps the pipeline, after a failed read.
    bool ok = readppm(in, shot);
    return pclose(in) == 0 && ok;
}
