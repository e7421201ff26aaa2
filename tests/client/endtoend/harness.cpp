#include "harness.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "testfiles.h"
#include "world/mapfile.h"

namespace {

long long nowms()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

bool onpath(const char* tool)
{
    std::string command = std::string("command -v ") + tool + " >/dev/null 2>&1";
    return system(command.c_str()) == 0;
}

std::string displayname(const XDisplay& d)
{
    char name[16];
    snprintf(name, sizeof name, ":%d", d.number);
    return name;
}

} // namespace

bool endtoendtoolsready(std::string* missing)
{
    for (const char* tool : {"Xvfb", "xdotool", "xwd", "xwdtopnm", "pamdepth"})
        if (!onpath(tool)) {
            *missing = tool;
            return false;
        }
    struct stat st;
    std::string model = std::string(GAME_DIR) + "/kv6/PLAYERHEAD.kv6";
    if (stat(model.c_str(), &st) != 0) {
        *missing = "the baked models in " + std::string(GAME_DIR) + "/kv6";
        return false;
    }
    return true;
}

XDisplay::~XDisplay()
{
    stopdisplay(*this);
}

int startdisplay(XDisplay& d, int width, int height)
{
    int fds[2];
    if (pipe(fds) != 0)
        return 0;
    d.width = width;
    d.height = height;
    d.pid = fork();
    if (d.pid == 0) {
        // Xvfb writes its display number to descriptor 3.
        dup2(fds[1], 3);
        close(fds[0]);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", screen.c_str(), "-nolisten", "tcp", (char*)nullptr);
        _exit(127);
    }
    close(fds[1]);
    std::string text;
    long long end = nowms() + 10000;
    while (nowms() < end && text.find('\n') == std::string::npos) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        char buffer[32];
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, size_t(n));
    }
    close(fds[0]);
    if (text.find('\n') == std::string::npos) {
        stopdisplay(d);
        return 0;
    }
    d.number = atoi(text.c_str());
    return 1;
}

void stopdisplay(XDisplay& d)
{
    if (d.pid > 0) {
        kill(d.pid, SIGTERM);
        waitpid(d.pid, nullptr, 0);
    }
    d.pid = -1;
}

int xdotool(const XDisplay& d, const std::string& arguments)
{
    // A search that never finds its window must not hold the test for ever.
    std::string command = "DISPLAY=" + displayname(d) + " timeout 10 xdotool " + arguments + " >/dev/null 2>&1";
    return system(command.c_str()) == 0;
}

int dismissmessagebox(const XDisplay& d)
{
    // The box is found by its title in the window tree (xdotool's search does
    // not see it); its one button sits at the middle of its bottom edge.
    std::string command = "DISPLAY=" + displayname(d) + " xwininfo -root -tree 2>/dev/null";
    FILE* tree = popen(command.c_str(), "r");
    if (!tree)
        return 0;
    char line[512];
    int w = 0, h = 0, x = 0, y = 0;
    bool found = false;
    while (fgets(line, sizeof line, tree)) {
        const char* geometry = strstr(line, "\"Error!\"");
        geometry = geometry ? strstr(geometry, ")") : nullptr;
        if (!found && geometry && sscanf(geometry + 1, " %dx%d+%d+%d", &w, &h, &x, &y) == 4)
            found = true;
    }
    pclose(tree);
    return found && xdotool(d, "mousemove " + std::to_string(x + w / 2) + " " + std::to_string(y + h - 28) + " click 1");
}

int readppm(const std::string& path, Picture* picture)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return 0;
    int width, height, maxval;
    int ok = fscanf(f, "P6 %d %d %d", &width, &height, &maxval) == 3 && maxval == 255 && fgetc(f) != EOF &&
             width > 0 && height > 0 && width <= 4096 && height <= 4096;
    if (ok) {
        std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
        ok = fread(rgb.data(), 1, rgb.size(), f) == rgb.size();
        picture->width = width;
        picture->height = height;
        picture->pixels.resize(size_t(width) * size_t(height));
        for (size_t i = 0; ok && i < picture->pixels.size(); i++)
            picture->pixels[i] = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    }
    fclose(f);
    return ok;
}

int readpng(const std::string& path, Picture* picture)
{
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return 0;
    image.format = PNG_FORMAT_BGRA;
    picture->width = int(image.width);
    picture->height = int(image.height);
    picture->pixels.resize(size_t(image.width) * image.height);
    if (!png_image_finish_read(&image, nullptr, picture->pixels.data(), 0, nullptr))
        return 0;
    for (uint32_t& p : picture->pixels)
        p &= 0xFFFFFF;
    return 1;
}

int screenshot(const XDisplay& d, Picture* picture)
{
    char pattern[] = "/tmp/brickfray-shot-XXXXXX";
    int fd = mkstemp(pattern);
    if (fd < 0)
        return 0;
    close(fd);
    std::string command = "xwd -silent -root -display " + displayname(d) + " | xwdtopnm 2>/dev/null | pamdepth 255 > " +
                          pattern;
    int ok = system(command.c_str()) == 0 && readppm(pattern, picture);
    unlink(pattern);
    return ok;
}

int waitfordrawn(const XDisplay& d, int y0, int y1, int milliseconds, Picture* picture)
{
    long long end = nowms() + milliseconds;
    do {
        if (screenshot(d, picture)) {
            uint32_t first = picture->at(0, y0);
            for (int y = y0; y <= y1; y++)
                for (int x = 0; x < picture->width; x++)
                    if (picture->at(x, y) != first)
                        return 1;
        }
        usleep(100000);
    } while (nowms() < end);
    return 0;
}

int startclient(ClientProcess& c, const std::string& dir, const XDisplay& d, const std::vector<std::string>& args)
{
    int out[2];
    if (pipe(out) != 0)
        return 0;
    c.text.clear();
    c.status = -1;
    c.pid = fork();
    if (c.pid == 0) {
        dup2(out[1], 1);
        dup2(out[1], 2);
        close(out[0]);
        int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        if (chdir(dir.c_str()) != 0)
            _exit(120);
        setenv("DISPLAY", displayname(d).c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1); // never a silent fall-back without the X server
        setenv("ALSOFT_DRIVERS", "null", 1);
        setenv("LSAN_OPTIONS", "suppressions=" LSAN_SUPPRESSIONS, 0); // sanitized builds only read it
        std::vector<char*> argv;
        std::string program = dir + "/client.exe";
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(121);
    }
    close(out[1]);
    c.output = out[0];
    return c.pid > 0;
}

std::string makegamefolder(const std::string& config)
{
    ServerFolder folder;
    folder.config = config;
    std::vector<uint8_t> client = readfile(CLIENT_BINARY);
    folder.client.assign(client.begin(), client.end());
    std::string dir = makeserverfolder(folder);
    chmod((dir + "/client.exe").c_str(), 0755);
    std::string copy = "cp -r '" + std::string(GAME_DIR) + "/kv6' '" + GAME_DIR + "/png' '" + GAME_DIR + "/wav' '" +
                       dir + "/'";
    if (system(copy.c_str()) != 0)
        fprintf(stderr, "could not copy the assets into %s\n", dir.c_str());
    return dir;
}

int startgameserver(ServerProcess& s, const std::string& dir, const std::string& map, int maxplayers)
{
    savemapto(dir, map);
    if (!serverstart(s, dir))
        return 0;
    serverinput(s, map + "\n" + std::to_string(maxplayers) + "\nEnd to end\nn\n");
    return serverwaitfor(s, "\"quit\" to quit\n", 10000);
}
