#pragma once
// The master's command line.
#include <cstdint>

struct MasterOptions {
    uint16_t udp = 32886;  // advertisements (0: any free port)
    uint16_t http = 32880; // the list (0: any free port)
    int timeout = 60;      // seconds of silence after which a server is dropped
};

constexpr const char* MASTER_USAGE =
    "usage: master [--udp PORT] [--http PORT] [--timeout SECONDS] [--help]\n"
    "  --udp PORT         UDP port on which game servers advertise (default 32886, 0: any free port)\n"
    "  --http PORT        TCP port of the list: /servers.json and the web page / (default 32880, 0: any free port)\n"
    "  --timeout SECONDS  a server whose link stays silent this long leaves the list, 1..3600 (default 60)\n";

enum OptionsResult { OPTIONS_RUN, OPTIONS_HELP, OPTIONS_BAD };
// Reads the arguments; on OPTIONS_BAD, problem names the argument at fault.
OptionsResult parseoptions(int argc, char** argv, MasterOptions* options, const char** problem);
