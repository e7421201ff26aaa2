#pragma once
// End-to-end test support: a game folder with the real server and the real
// client (the same client.exe the server computes the release value over),
// the server started on a port of its own, the client under an X server of
// its own (Xvfb, started with -displayfd), input through xdotool and
// screenshots of the X screen.
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

#include "serverprocess.h"
#include "xserver.h"

// The programs and tools the tests drive; a test skips when one is missing.
bool endtoendtoolsready(std::string* missing);

// An X server of width x height at 24 bits, and the number the client is
// pointed at (a test may set one that does not exist).
struct XDisplay {
    XServer server;
    int number = -1;
    int width = 0, height = 0;
};
int startdisplay(XDisplay& d, int width, int height);
void stopdisplay(XDisplay& d);

// A screenshot: 0x00RRGGBB pixels row by row.
using Picture = Screenshot;
// The whole X screen, pixel-exact. 1 on success.
int screenshot(const XDisplay& d, Picture* picture);
// Reads a PNG written by the client.
int readpng(const std::string& path, Picture* picture);

// Points the renderer at picture, made width x height and black, with rays
// as its ray buffer, as the client sets it up: what the client draws can
// then be drawn offline from a camera of the test's.
void startofflinepicture(Picture* picture, std::vector<uint8_t>* rays, int width, int height);
// What the client draws of the world (in memory) while it waits for the team
// choice on a width x height screen: the camera parked above the middle of
// the map's south edge, looking north; dx moves it east.
Picture parkedview(int width, int height, float dx = 0);

// Runs xdotool with the arguments on the display; 1 when it succeeded.
int xdotool(const XDisplay& d, const std::string& arguments);
// Answers the message box of a fatal error (centred on the screen; the X
// server without a window manager gives the keys to the window under the
// pointer).
int dismissmessagebox(const XDisplay& d);

// The real client running in a game folder; its standard output and error
// are read like the server's (serverwaitfor, serverwaitexit, serverkill).
struct ClientProcess : ServerProcess {
    ClientProcess() = default;
    ClientProcess(const ClientProcess&) = delete;
    ClientProcess& operator=(const ClientProcess&) = delete;
    ~ClientProcess() { serverkill(*this); }
};
// Runs words[0] (a path) in dir with the words as its arguments and the
// environment added; its output is read like the server's. 1 when started.
int startprogram(ServerProcess& p, const std::string& dir, const std::vector<std::string>& words,
                 const std::vector<std::pair<std::string, std::string>>& environment = {});
// Starts dir/client.exe with the arguments under display d (SDL's X11
// driver, OpenAL's null backend).
int startclient(ClientProcess& c, const std::string& dir, const XDisplay& d, const std::vector<std::string>& args);

// A game folder: the server, the real client.exe, the baked assets
// (kv6/, png/, wav/) and config.ini with the given text.
std::string makegamefolder(const std::string& config);
// Puts the lines before what config.ini of dir holds (its first "port" line
// wins over a later one); 1 when written.
int prependconfig(const std::string& dir, const std::string& lines);
// Saves the world in memory as vxl/<name>.vxl, starts the server on it and
// answers its dialogue; 1 once it listens.
int startgameserver(ServerProcess& s, const std::string& dir, const std::string& map, int maxplayers = 16);
// The client's entry for the local server (127.0.0.1).
constexpr const char* LOCAL_SERVER_ENTRY = "brick:16777343";
// Deadlines of waits that end at their event (the world drawn, a spawn, the
// client's exit): far beyond what a quiet machine takes, so that a machine
// whose every core is busy fails no test, and within the test's 120 s.
constexpr int DRAWN_WAIT_MS = 60000;
constexpr int SPAWN_WAIT_MS = 30000;
constexpr int EXIT_WAIT_MS = 90000;


// Waits until the screen shows something other than a single colour in the
// rows y0..y1, or the time is up; 1 with the screenshot in picture.
int waitfordrawn(const XDisplay& d, int y0, int y1, int milliseconds, Picture* picture);
