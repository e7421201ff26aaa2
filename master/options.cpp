// The master's arguments.
#include "master/options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// 1 with the whole text read as a decimal number in low..high.
int readnumber(const char* text, long low, long high, long* value)
{
    // The text is null when the option is the last argument. Empty text must be refused here,
    // since strtol would read it as 0 with nothing left over.
    if (!text || !*text)
        return 0;
    char* end;
    // strtol reports overflow through errno and does not clear it on success.
    errno = 0;
    long n = strtol(text, &end, 10);
    if (*end || errno || n < low || n > high)
        return 0;
    *value = n;
    return 1;
}

} // namespace

OptionsResult parseoptions(int argc, char** argv, MasterOptions* options, const char** problem)
{
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        *problem = arg;
        if (strcmp(arg, "--help") == 0)
            return OPTIONS_HELP;
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        long n;
        // The range check makes the cast lossless. A known option with a bad value falls through
        // to OPTIONS_BAD: "--udp 70000" ends there with problem at "--udp".
        if (strcmp(arg, "--udp") == 0 && readnumber(value, 0, 65535, &n))
            options->udp = uint16_t(n);
        else if (strcmp(arg, "--http") == 0 && readnumber(value, 0, 65535, &n))
            options->http = uint16_t(n);
        else if (strcmp(arg, "--timeout") == 0 && readnumber(value, 1, 3600, &n))
            options->timeout = int(n);
        else
            return OPTIONS_BAD;
        // Steps over the value just used.
        i++;
    }
    return OPTIONS_RUN;
}
