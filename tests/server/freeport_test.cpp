// Port claims between test processes: a claim is exclusive, leaves no file
// behind when released, and a holder that died without releasing blocks
// nothing.
#include "freeport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int exists(const char* path)
{
    return access(path, F_OK) == 0;
}

// 1 when another open of the file can take the lock (nobody holds it).
int lockable(const char* path)
{
    int fd = open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return 0;
    int ok = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return ok;
}

} // namespace

TEST(PortClaim, IsExclusiveWhileHeldAndLeavesNoFileWhenReleased)
{
    PortClaim claim;
    ASSERT_TRUE(claimport(&claim));
    uint16_t port = claim.port;
    std::string path = claim.path;
    EXPECT_TRUE(exists(path.c_str()));
    EXPECT_FALSE(lockable(path.c_str()));
    PortClaim second;
    EXPECT_FALSE(claimportnumber(port, &second));
    releaseport(&claim);
    EXPECT_FALSE(exists(path.c_str()));
    ASSERT_TRUE(claimportnumber(port, &second));
    releaseport(&second);
    EXPECT_FALSE(exists(path.c_str()));
}

TEST(PortClaim, ADeadHoldersFileDoesNotBlockThePort)
{
    PortClaim probe;
    ASSERT_TRUE(claimport(&probe));
    uint16_t port = probe.port;
    std::string path = probe.path;
    releaseport(&probe);
    // A child claims the port and dies without releasing it, as a crashed
    // test does.
    pid_t child = fork();
    if (child == 0) {
        PortClaim held;
        _exit(claimportnumber(port, &held) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(exists(path.c_str())); // left behind
    PortClaim claim;
    ASSERT_TRUE(claimportnumber(port, &claim));
    releaseport(&claim);
    EXPECT_FALSE(exists(path.c_str()));
}
