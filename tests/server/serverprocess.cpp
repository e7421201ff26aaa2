/*
 * Runs the server program as a child process in a temporary folder and talks to it through two
 * pipes. A test makes the folder, may save a map into it, starts the server, then sends console
 * lines and waits for text. Output is read only inside the wait calls, which append it to
 * ServerProcess::text and search there. An input or output of -1 means closed, and a pid of -1
 * means there is no child to wait for. The port claim is held until the exit is collected or the
 * server is killed.
 */
#include "serverprocess.h"

#include "testclient.h"
#include "world/mapfile.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "net/release.h"
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

// Monotonic, so that a change of the wall clock cannot stretch or cut a deadline.
long long nowms()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

void writefile(const std::string& path, const std::string& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        abort();
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

void copyfile(const char* from, const std::string& to)
{
    FILE* in = fopen(from, "rb");
    FILE* out = fopen(to.c_str(), "wb");
    if (!in || !out)
        abort();
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, in)) > 0)
        fwrite(buffer, 1, n, out);
    fclose(in);
    fclose(out);
    // fopen creates files without execute permission, and execl would refuse such a copy.
    chmod(to.c_str(), 0755);
}

// A missing file reads as empty, which configureport relies on for a folder without a config.ini.
std::string readfile(const std::string& path)
{
    std::string bytes;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
            bytes.append(buffer, n);
        fclose(f);
    }
    return bytes;
}

// Adds "port N" to the folder's config.ini.
void configureport(const std::string& dir, uint16_t port)
{
    std::string config = readfile(dir + "/config.ini");
    // Without this newline, a last line "caplimit 5" would run into the added one as "caplimit
    // 5port ...".
    if (!config.empty() && config.back() != '\n')
        config += '\n';
    writefile(dir + "/config.ini", config + "port " + std::to_string(port) + "\n");
}

void readavailable(ServerProcess& s, int waitms)
{
    if (s.output < 0)
        return;
    pollfd p{s.output, POLLIN, 0};
    if (poll(&p, 1, waitms) <= 0)
        return;
    char buffer[4096];
    // A closed pipe also wakes poll, so the end of the output arrives here as a read of 0 bytes.
    ssize_t n = read(s.output, buffer, sizeof buffer);
    if (n > 0)
        s.text.append(buffer, size_t(n));
    else if (n == 0) {
        close(s.output);
        s.output = -1;
    }
}

} // namespace

std::string makeserverfolder(const ServerFolder& folder)
{
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/brickfray-server-XXXXXX";
    std::string dir = mkdtemp(pattern);
    mkdir((dir + "/vxl").c_str(), 0755);
    copyfile(SERVER_BINARY, dir + "/server");
    if (!folder.client.empty())
        writefile(dir + "/client.exe", folder.client);
    if (!folder.config.empty())
        writefile(dir + "/config.ini", folder.config);
    return dir;
}

int removeserverfolder(const std::string& dir)
{
    // With position 0, rfind can match only at the start, which makes this a prefix test in front
    // of the rm -rf.
    if (dir.rfind("/tmp/brickfray-server-", 0) != 0)
        return 1;
    return system(("rm -rf '" + dir + "'").c_str()) == 0;
}

void savemapto(const std::string& dir, const std::string& name)
{
    FILE* f = fopen((dir + "/vxl/" + name + ".vxl").c_str(), "wb");
    if (!f || !mapsave(f))
        abort();
}

int serverstart(ServerProcess& s, const std::string& dir)
{
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0)
        return 0;
    s.dir = dir;
    s.text.clear();
    s.status = -1;
    releaseport(&s.claim);
    if (!claimport(&s.claim))
        return 0;
    s.port = s.claim.port;
    configureport(dir, s.port);
    testgameport = s.port;
    s.pid = fork();
    if (s.pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        // If the child kept this end, its own standard input would never reach its end after
        // serverendinput.
        close(in[1]);
        close(out[0]);
        if (chdir(dir.c_str()) != 0)
            _exit(120);
        // A failed chdir or exec shows up as exit status 120 or 121. _exit keeps the child from
        // flushing stdio buffers copied from the test.
        execl("./server", "server", (char*)nullptr);
        _exit(121);
    }
    close(in[0]);
    // Only the server may hold the writing end now, or reading its output would never report the
    // end.
    close(out[1]);
    s.input = in[1];
    s.output = out[0];
    // Writing to a server that has ended then fails in write instead of killing the test.
    signal(SIGPIPE, SIG_IGN);
    return s.pid > 0;
}

void serverinput(ServerProcess& s, const std::string& keys)
{
    if (s.input >= 0 && write(s.input, keys.data(), keys.size()) != ssize_t(keys.size()))
        serverendinput(s);
}

void serverendinput(ServerProcess& s)
{
    if (s.input >= 0)
        close(s.input);
    s.input = -1;
}

int serverwaitfor(ServerProcess& s, const std::string& needle, int milliseconds, size_t from)
{
    long long end = nowms() + milliseconds;
    for (;;) {
        if (s.text.find(needle, from) != std::string::npos)
            return 1;
        long long left = end - nowms();
        if (left <= 0 || s.output < 0)
            return s.text.find(needle, from) != std::string::npos;
        // Short waits of at most 20 ms let the loop look at the text and the deadline again.
        readavailable(s, int(left < 20 ? left : 20));
    }
}

int serverwaitexit(ServerProcess& s, int milliseconds)
{
    long long end = nowms() + milliseconds;
    while (s.pid > 0) {
        int status;
        pid_t r = waitpid(s.pid, &status, WNOHANG);
        if (r == s.pid) {
            // The pipe can still hold output after the exit, so it is read to its end before
            // returning.
            while (s.output >= 0)
                readavailable(s, 50);
            // An end by signal is reported as 128 plus its number: SIGKILL, 9, gives 137.
            s.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            s.pid = -1;
            serverendinput(s);
            releaseport(&s.claim);
            return 1;
        }
        if (nowms() >= end)
            return 0;
        // Reading while waiting keeps a server from blocking on a full pipe and so never exiting.
        readavailable(s, 10);
    }
    return 1;
}

void serverkill(ServerProcess& s)
{
    if (s.pid > 0) {
        kill(s.pid, SIGKILL);
        serverwaitexit(s, 5000);
    }
    serverendinput(s);
    if (s.output >= 0)
        close(s.output);
    s.output = -1;
    releaseport(&s.claim);
}

int countof(const std::string& text, const std::string& needle)
{
    int n = 0;
    // Moving on by one counts overlapping matches too: "aa" occurs twice in "aaa".
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        n++;
    return n;
}

int fairplayrefused(ServerProcess& s, std::string* line)
{
    // Taken before the command is sent, so that an earlier answer in the text cannot match.
    size_t from = s.text.size();
    serverinput(s, "fairplay\n");
    if (!serverwaitfor(s, "Fair play: ", 10000, from))
        return -1;
    size_t at = s.text.find("Fair play: ", from);
    if (!serverwaitfor(s, ")\n", 10000, at))
        return -1;
    std::string answer = s.text.substr(at, s.text.find(")\n", at) + 1 - at);
    if (line)
        *line = answer;
    size_t refused = answer.find("; refused ");
    // The 10 skips the length of "; refused ", so "; refused 3" gives 3.
    return refused == std::string::npos ? -1 : atoi(answer.c_str() + refused + 10);
}

std::string refusedclaims(ServerProcess& s)
{
    std::string line;
    int refused = fairplayrefused(s, &line);
    std::printf("%s\n", line.c_str());
    if (refused < 0)
        return "no fair-play answer";
    return refused == 0 ? "" : line;
}

unsigned releaseof(const std::string& client)
{
    return releasevalue(client.data(), client.size());
}
