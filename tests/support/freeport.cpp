#include "freeport.h"

#include <arpa/inet.h>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr int LOWEST_PORT = 10000;
constexpr int TRIES = 200;

// Where the ephemeral ports begin; client sockets bound to port 0 land above.
int ephemeralstart()
{
    int low = 32768, high = 60999;
    if (FILE* f = fopen("/proc/sys/net/ipv4/ip_local_port_range", "r")) {
        // A failed second conversion may already have changed low, so it is set back.
        if (fscanf(f, "%d %d", &low, &high) != 2)
            low = 32768;
        fclose(f);
    }
    // A start such as 1024 would make claimport's span negative, so at least 1001 candidates are
    // required.
    return low > LOWEST_PORT + 1000 ? low : 32768;
}

int bindable(uint16_t port)
{
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0)
        return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(port);
    int ok = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
}

int stillnamed(int fd, const char* path)
{
    struct stat held, named;
    return fstat(fd, &held) == 0 && stat(path, &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

uint32_t nextrandom(uint32_t* state)
{
    *state = *state * 1664525u + 1013904223u;
    return *state >> 8;
}

} // namespace

int claimportnumber(uint16_t port, PortClaim* claim)
{
    char path[64];
    snprintf(path, sizeof path, "/tmp/brickfray-port-%u.lock", unsigned(port));
    int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return 0;
    // A releasing holder may have unlinked the file between our open and our
    // lock: then the lock is on a name nobody else sees, and a newer file may
    // carry another claim. Only a lock on the file the path names now is a
    // claim.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || !stillnamed(fd, path) || !bindable(port)) {
        close(fd);
        return 0;
    }
    snprintf(claim->path, sizeof claim->path, "%s", path);
    claim->port = port;
    claim->lock = fd;
    return 1;
}

int claimport(PortClaim* claim)
{
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    uint32_t state = uint32_t(getpid()) * 2654435761u ^ uint32_t(ts.tv_nsec);
    int span = ephemeralstart() - LOWEST_PORT;
    for (int i = 0; i < TRIES; i++) {
        uint16_t port = uint16_t(LOWEST_PORT + int(nextrandom(&state) % uint32_t(span)));
        if (port != 32886 && port != 32887 && claimportnumber(port, claim))
            return 1;
    }
    return 0;
}

void releaseport(PortClaim* claim)
{
    // The file goes while it is still locked, so nobody can lock it in
    // between; a process that opened it a moment ago sees it gone (stillnamed).
    if (claim->lock >= 0) {
        unlink(claim->path);
        close(claim->lock);
    }
    claim->path[0] = 0;
    claim->lock = -1;
    claim->port = 0;
}
