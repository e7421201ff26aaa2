/*
 * Runs the real client and server as child processes against a private X display, and renders
 * reference pictures in the test's own process to compare with the screen. A test first asks
 * whether the tools are there, starts a display, fills a game folder, starts the server and then
 * the client in it, and drives the window with xdotool. A child's output arrives through one pipe
 * held in its ServerProcess. Offline pictures use the renderer's global state, so only one can be
 * set up at a time.
 */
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

#include "render/render.h"
#include "testfiles.h"
#include "world/mapfile.h"
#include "world/voxelmap.h"

namespace {

// The monotonic clock keeps a deadline right even if the system time is changed during the wait.
long long nowms()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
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
    if (!haveprograms({"Xvfb", "xdotool", "xwd", "xwininfo", "xwdtopnm", "pamdepth"}, missing))
        return false;
    struct stat st;
    // One model stands for the whole baked set; the folder could exist without it.
    std::string model = std::string(GAME_DIR) + "/kv6/PLAYERHEAD.kv6";
    if (stat(model.c_str(), &st) != 0) {
        *missing = "the baked models in " + std::string(GAME_DIR) + "/kv6";
        return false;
    }
    return true;
}

int startdisplay(XDisplay& d, int width, int height)
{
    std::string problem;
    if (!d.server.start(width, height, &problem)) {
        fprintf(stderr, "no X server: %s\n", problem.c_str());
        return 0;
    }
    // The number is known only once the server runs, and every later command reaches the display
    // through it.
    d.number = d.server.displaynumber();
    d.width = width;
    d.height = height;
    return 1;
}

void stopdisplay(XDisplay& d)
{
    d.server.stop();
    d.number = -1;
}

// The arguments go to the shell unquoted, so one string can hold several chained xdotool commands,
// such as "key Down Return". The result is 1 only if the program exits with 0; the time limit
// running out counts as failure.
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
    // Reading goes on after the match so that xwininfo can finish writing before pclose waits for
    // it.
    while (fgets(line, sizeof line, tree)) {
        const char* geometry = strstr(line, "\"Error!\"");
        geometry = geometry ? strstr(geometry, ")") : nullptr;
        // The geometry follows the closing bracket of the window's class. A box listed as
        // 200x120+10+20 is clicked at x 110, y 112. These offsets are relative to the parent, so
        // they are screen positions for a window directly under the root.
        if (!found && geometry && sscanf(geometry + 1, " %dx%d+%d+%d", &w, &h, &x, &y) == 4)
            found = true;
    }
    pclose(tree);
    return found && xdotool(d, "mousemove " + std::to_string(x + w / 2) + " " + std::to_string(y + h - 28) + " click 1");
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
    // A row stride of 0 means rows packed without padding, which matches the size given to the
    // vector. If this fails, the picture already has its size but not its contents.
    if (!png_image_finish_read(&image, nullptr, picture->pixels.data(), 0, nullptr))
        return 0;
    for (uint32_t& p : picture->pixels)
        p &= 0xFFFFFF;
    return 1;
}

int screenshot(const XDisplay& d, Picture* picture)
{
    return d.server.screenshot(picture);
}

// Any pixel in rows y0 to y1, both included, that differs from the first one counts as drawn. At
// least one screenshot is tried, even with no time allowed, and the picture keeps the last one
// taken.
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

int startprogram(ServerProcess& p, const std::string& dir, const std::vector<std::string>& words,
                 const std::vector<std::pair<std::string, std::string>>& environment)
{
    int out[2];
    if (pipe(out) != 0)
        return 0;
    p.text.clear();
    p.status = -1;
    p.pid = fork();
    if (p.pid == 0) {
        // Both output streams share the pipe, so error messages appear in the text tests search
        // and print.
        dup2(out[1], 1);
        dup2(out[1], 2);
        close(out[0]);
        int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        if (chdir(dir.c_str()) != 0)
            _exit(120);
        for (const auto& [name, value] : environment)
            setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv;
        for (const std::string& w : words)
            argv.push_back(const_cast<char*>(w.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(121);
    }
    // The parent must drop its copy of the write end, or reading would never reach the end of
    // output after the child exits.
    close(out[1]);
    p.output = out[0];
    return p.pid > 0;
}

int startclient(ClientProcess& c, const std::string& dir, const XDisplay& d, const std::vector<std::string>& args)
{
    // The child changes into dir before it runs this path, so dir must be absolute.
    std::vector<std::string> words = {dir + "/client.exe"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<std::pair<std::string, std::string>> environment = {
        {"DISPLAY", displayname(d)},
        {"SDL_VIDEODRIVER", "x11"}, // never a silent fall-back without the X server
        {"ALSOFT_DRIVERS", "null"},
    };
    if (!getenv("LSAN_OPTIONS")) // sanitized builds only read it
        environment.push_back({"LSAN_OPTIONS", "suppressions=" LSAN_SUPPRESSIONS});
    return startprogram(c, dir, words, environment);
}

std::string makegamefolder(const std::string& config)
{
    ServerFolder folder;
    folder.config = config;
    std::vector<uint8_t> client = readfile(CLIENT_BINARY);
    folder.client.assign(client.begin(), client.end());
    std::string dir = makeserverfolder(folder);
    // The client was written as plain data, so it needs the execute permission before it can be
    // started.
    chmod((dir + "/client.exe").c_str(), 0755);
    std::string copy = "cp -r '" + std::string(GAME_DIR) + "/kv6' '" + GAME_DIR + "/png' '" + GAME_DIR + "/wav' '" +
                       dir + "/'";
    if (system(copy.c_str()) != 0)
        fprintf(stderr, "could not copy the assets into %s\n", dir.c_str());
    return dir;
}

int prependconfig(const std::string& dir, const std::string& lines)
{
    // The old contents must be read before opening for writing empties the file. The new lines
    // need a final newline, or the last one runs into the first old setting.
    std::vector<uint8_t> config = readfile(dir + "/config.ini");
    FILE* f = fopen((dir + "/config.ini").c_str(), "wb");
    if (!f)
        return 0;
    fputs(lines.c_str(), f);
    fwrite(config.data(), 1, config.size(), f);
    return fclose(f) == 0;
}

int startgameserver(ServerProcess& s, const std::string& dir, const std::string& map, int maxplayers)
{
    savemapto(dir, map);
    if (!serverstart(s, dir))
        return 0;
    // Answers all the server's questions in one go: map, player limit, name, and n to advertising.
    // The map must already be saved in the folder.
    serverinput(s, map + "\n" + std::to_string(maxplayers) + "\nEnd to end\nn\n");
    return serverwaitfor(s, "\"quit\" to quit\n", 10000);
}

Picture parkedview(int width, int height, float dx)
{
    // The renderer keeps a pointer to this buffer after the call, so it has to outlive the
    // function.
    static std::vector<uint8_t> rays;
    Picture p;
    startofflinepicture(&p, &rays, width, height);
    Vec3 eye = {256 + dx, 511, float(maptopz(256, 511)) - 16};
    setview(eye, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}, width / 2, height / 2, viewfocal(width, height, false));
    renderview();
    return p;
}

void startofflinepicture(Picture* picture, std::vector<uint8_t>* rays, int width, int height)
{
    renderinit();
    setfacedarkening();
    rays->resize(raybufferbytes(width, height));
    setraybuffer(rays->data(), rays->size());
    xres = width;
    yres = height;
    raystep = 1;
    picture->width = width;
    picture->height = height;
    picture->pixels.assign(size_t(width) * height, 0);
    // The renderer draws straight into the vector's memory, so the picture must not be resized or
    // destroyed while drawing goes on. The pitch is in bytes: 800 pixels make 3200.
    voxsetframebuffer(width * 4, picture->pixels.data());
}
