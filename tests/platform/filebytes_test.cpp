// Whole-file reading: files larger than the first read block, empty files and
// missing ones.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/filebytes.h"

namespace {

// Writes the bytes to a new file, whose unique name mkstemp fills into the X places, and returns
// the path. The caller has to unlink it.
std::string writefile(const std::vector<uint8_t>& bytes)
{
    char path[] = "/tmp/filebytesXXXXXX";
    int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    close(fd);
    return path;
}

TEST(FileBytes, ReadsWholeFilesOfEverySize)
{
    // 65535, 65536 and 65537 lie on either side of a 64 KiB block boundary.
    for (size_t size : {size_t(0), size_t(1), size_t(65535), size_t(65536), size_t(65537), size_t(300001)}) {
        std::vector<uint8_t> want(size);
        // The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, but byte
        // 256 is 1792 + 1, stored as 1.
        for (size_t i = 0; i < size; i++)
            want[i] = uint8_t(i * 7 + i / 251);
        std::string path = writefile(want);
        uint8_t* bytes = nullptr;
        // Starts with a wrong length so that an empty file must actively set it to 0.
        size_t length = 1234;
        ASSERT_EQ(readwholefile(path.c_str(), &bytes, &length), 0) << size;
        EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + length), want) << size;
        EXPECT_EQ(bytes[length], 0) << "the spare NUL after " << size;
        free(bytes);
        std::vector<uint8_t> got(3, 9);
        ASSERT_EQ(readwholefile(path.c_str(), &got), 0);
        EXPECT_EQ(got, want) << size;
        unlink(path.c_str());
    }
    uint8_t* bytes = nullptr;
    size_t length = 0;
    EXPECT_EQ(readwholefile("/tmp/no such file of filebytes", &bytes, &length), -1);
    EXPECT_EQ(readwholestream(nullptr, &bytes, &length), -1);
    std::vector<uint8_t> left(3, 9);
    EXPECT_EQ(readwholefile("/tmp", &left), -1) << "a folder is not read";
    // A failed read also empties the vector, so old contents cannot pass for file data.
    EXPECT_TRUE(left.empty());
}

} // namespace
