#pragma once
// A private X server (Xvfb) for one test: started with -displayfd so that
// tests running in parallel each get their own display, ended by its pid.
#include <cstdint>
#include <string>
#include <vector>

struct Screenshot {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, row by row
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Writes the screenshot as a binary PPM (to look at when a test fails).
bool saveppm(const Screenshot& shot, const std::string& path);

class XServer {
public:
    ~XServer();
    // Starts Xvfb with a screen of width x height x 24 and points DISPLAY and
    // SDL at it; false (with the reason) when Xvfb or the tools are missing.
    bool start(int width, int height, std::string* problem);
    void stop();
    // Runs xdotool with the arguments on this display; its exit status.
    int xdotool(const std::string& arguments) const;
    // The id of the top-level window titled name, waiting for it to appear
    // (for up to a minute); empty when it does not.
    std::string findwindow(const std::string& name) const;
    // The whole screen, read with xwd.
    bool screenshot(Screenshot* shot) const;
    // The display number, -1 before start.
    int displaynumber() const { return display; }

private:
    int pid = -1;
    int display = -1;
};

// True when every program named is on the PATH.
bool haveprograms(const std::vector<std::string>& names, std::string* missing);
