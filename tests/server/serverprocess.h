#pragma once
// A copy of the real server program in a temporary game folder, driven
// through its standard input and output.
#include <string>
#include <sys/types.h>

#include "freeport.h"

struct ServerFolder {
    std::string config;                 // contents of config.ini ("" = no file)
    std::string client = "test client"; // contents of client.exe ("" = no file)
};

struct ServerProcess {
    pid_t pid = -1;
    int input = -1;
    int output = -1;
    std::string dir;
    std::string text; // everything printed so far
    int status = -1;  // exit status once ended
    uint16_t port = 0; // the game port it was given
    PortClaim claim;   // held on the port until the server ends
};

// Makes a fresh folder with the server, vxl/ and the files of folder.
std::string makeserverfolder(const ServerFolder& folder);
// Removes a folder made by makeserverfolder; any other path (an empty one,
// when a test stopped before it made its folder) is left alone. 0 only when
// the removal failed.
int removeserverfolder(const std::string& dir);
// Writes a map file vxl/<name>.vxl into dir from the world now in memory.
void savemapto(const std::string& dir, const std::string& name);
// Starts the server in dir on a game port of its own: a claimed free port is
// added to dir's config.ini (a "port" line already there comes first and wins)
// and becomes the port test clients connect to (testgameport).
int serverstart(ServerProcess& s, const std::string& dir);
void serverinput(ServerProcess& s, const std::string& keys);
void serverendinput(ServerProcess& s);
// Reads what was printed; 1 once text holds needle (from offset on).
int serverwaitfor(ServerProcess& s, const std::string& needle, int milliseconds, size_t from = 0);
// Waits for the exit; 1 when it ended (status in s.status).
int serverwaitexit(ServerProcess& s, int milliseconds);
void serverkill(ServerProcess& s);
// Number of times needle occurs in text.
int countof(const std::string& text, const std::string& needle);
// Asks the server's console for its fair-play counts ("fairplay"): the
// claims it refused, -1 when no answer came. line gets the answer.
int fairplayrefused(ServerProcess& s, std::string* line = nullptr);
// For games of honest players: prints the fair-play counts and returns ""
// when the server refused no claim, else its answer (or that none came).
std::string refusedclaims(ServerProcess& s);
// The release value of a client.exe holding these bytes.
unsigned releaseof(const std::string& client);
