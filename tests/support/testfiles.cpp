/*
 * Hands readwholefile's output back by value, with no separate sign of failure.
 */
#include "testfiles.h"

#include "platform/filebytes.h"

std::vector<uint8_t> readfile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    readwholefile(path.c_str(), &bytes);
    return bytes;
}
