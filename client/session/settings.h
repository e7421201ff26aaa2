#pragma once
// The player's settings in config.ini: the table of client keys with their
// limits, read at start-up and written back by the options screen, and the
// "bind ACTION KEY" lines of the controls.
#include <cstdio>

// Settings from config.ini, limited: xres MIN_XRES..MAX_XRES and yres
// MIN_YRES..MAX_YRES, or 0 for the desktop's width or height; vol 0..10,
// inverty 0/1, windowed 0/1; port is the server's game port (config key
// "port", readgameport in net/gameport.h); threads the renderer's threads,
// 1..MAX_RENDER_THREADS, by default the processor's cores up to 4; hudscale
// 0 (chosen from the screen height, see hudscale in render/draw2d.h) up to
// MAX_HUD_SCALE; sensitivity the mouse look's factor in hundredths (100:
// 0.004 radians per mouse count, 0.002 through the gun sight), written as a
// decimal ("1.25").
struct ClientSettings {
    int xres, yres, volume, inverty;
    int windowed;
    int port;
    int threads;
    int hudscale;
    int sensitivity;
};
constexpr int MIN_SENSITIVITY = 10, MAX_SENSITIVITY = 1000; // 0.1 .. 10
// The settings without a config.ini.
ClientSettings defaultclientsettings();
// The settings of config.ini in the current folder. A value outside its
// range is brought inside and one that is no number leaves the default;
// both are reported on stderr.
ClientSettings readclientsettings();

// The settings in effect as config.ini writes them (a screen size of 0
// stays 0): read by the client's start-up, changed by the options screen.
extern ClientSettings playersettings;

// The keys of the table in the order config.ini lists them, nullptr after
// the last, and each one's value in s as config.ini writes it; 1 when key
// is one of the table's.
const char* settingkey(int index);
int settingtext(const ClientSettings& s, const char* key, char* text, int size);

// Binds the actions of the "bind ACTION KEY" lines of the file at path
// (client/play/bindings.h); a line naming an unknown action or key, or
// without both, is reported once on report and ignored. Answers the
// number of lines ignored.
int readbindings(const char* path, FILE* report);
