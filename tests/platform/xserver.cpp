#include "xserver.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Xvfb reports its display as soon as it listens (0.1 s on a quiet machine,
// far longer with every core busy); the start waits for that report or for
// Xvfb's exit. This deadline only guards against an Xvfb that hangs.
constexpr int START_DEADLINE_MS = 180000;
// A window is looked for until it shows; the deadline only ends the wait for
// one that never will.
constexpr int WINDOW_DEADLINE_MS = 60000;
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

long long monotonicms()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// Reads Xvfb's -displayfd report, a display number and a newline, into
// number. Waits for the report or for the pipe to close (Xvfb exited);
// false with the reason otherwise.
bool readdisplay(int fd, char* number, size_t size, std::string* problem)
{
    size_t got = 0;
    long long deadline = monotonicms() + START_DEADLINE_MS;
    while (!memchr(number, '\n', got)) {
        if (got == size - 1) {
            *problem = "Xvfb reported no display number";
            return false;
        }
        long long left = deadline - monotonicms();
        if (left <= 0) {
            *problem = "Xvfb did not report its display within " + std::to_string(START_DEADLINE_MS / 1000) +
                       " s and is taken as hung";
            return false;
        }
        pollfd wait = {fd, POLLIN, 0};
        int ready = poll(&wait, 1, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0) {
            *problem = std::string("waiting for Xvfb: ") + strerror(errno);
            return false;
        }
        if (ready == 0)
            continue;
        ssize_t n = read(fd, number + got, size - 1 - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *problem = "Xvfb closed its display pipe without a report";
            return false;
        }
        got += size_t(n);
    }
    return true;
}

std::string exitdescription(int status)
{
    if (WIFEXITED(status))
        return "status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return std::string("signal ") + strsignal(WTERMSIG(status));
    return "stopped";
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
    // Close-on-exec, so that Xvfb holds only fd 3 and the pipe closes when
    // it exits.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        *problem = "no pipe";
        return false;
    }
    char screen[32];
    snprintf(screen, sizeof screen, "%dx%dx24", width, height);
    pid = fork();
    if (pid == 0) {
        // The server goes with the test, however the test ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (fds[1] == 3)
            fcntl(3, F_SETFD, 0);
        else
            dup2(fds[1], 3);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char number[16] = {0};
    bool reported = readdisplay(fds[0], number, sizeof number, problem);
    close(fds[0]);
    if (!reported) {
        // A closed pipe means Xvfb is ending: it is given a moment to be
        // reaped, so that the reason names how it ended.
        int status = 0;
        pid_t ended = 0;
        for (int waited = 0; waited < STOP_TIMEOUT_MS && (ended = waitpid(pid, &status, WNOHANG)) == 0; waited += 10)
            usleep(10000);
        if (ended == pid) {
            pid = -1;
            *problem = "Xvfb exited before reporting its display (" + exitdescription(status) + ")";
        }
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
    std::string quoted = "\"";
    quoted += name;
    quoted += "\"";
    for (int waited = 0; waited < WINDOW_DEADLINE_MS; waited += 20) {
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
