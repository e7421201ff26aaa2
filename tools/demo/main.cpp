// demo: what a demo file holds, and the world it shows at a moment.
//   demo info FILE
//   demo map FILE OUT.vxl [--at SECONDS]
//   demo frames FILE DIR [--size WxH] [--fps N] [--from S] [--to S]
//               [--follow SLOT | --camera X,Y,Z,YAW,PITCH] [--threads N]
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <climits>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "demo/demoworld.h"
#include "demoinfo.h"
#include "client/watch/playback.h"
#include "frames.h"
#include "platform/filebytes.h"
#include "world/mapfile.h"

namespace {

const char* USAGE =
    "usage: demo info FILE\n"
    "       demo map FILE OUT.vxl [--at SECONDS]\n"
    "       demo frames FILE DIR [--size WxH] [--fps N] [--from S] [--to S]\n"
    "                   [--follow SLOT | --camera X,Y,Z,YAW,PITCH] [--threads N]\n"
    "\n"
    "info   the format, server, map, start, duration, rounds, players and chunks of a\n"
    "       demo, and whether it is whole (or where and why it stops).\n"
    "map    writes the world of the demo at SECONDS after its start (default: the\n"
    "       end) as a map file.\n"
    "frames draws the recording as DIR/frame-000001.png and on: N frames a second\n"
    "       of the recording (default 30) from S to S seconds (default all of it),\n"
    "       WxH pixels (default 1280x720), through the eyes of the player in SLOT\n"
    "       (default the first on a team) or from a fixed camera (yaw 0 looks\n"
    "       along +x, 90 along +y; a positive pitch looks down), drawn on N\n"
    "       render threads (default the processor's).\n";

// Answers status so that a caller can return usage(...) directly: 0 for requested help, 2 for a
// wrong command line. Failures while working exit with 1.
int usage(FILE* to, int status)
{
    fputs(USAGE, to);
    return status;
}

const char* TEAM_NAMES[2] = {"Blue", "Green"};

// A demo that breaks off partway is still reported and answers 0; the result is 1 when the file
// cannot be read or demosummarize refuses it.
int info(const char* path)
{
    std::vector<uint8_t> bytes;
    if (readwholefile(path, &bytes) != 0) {
        fprintf(stderr, "demo: cannot read %s\n", path);
        return 1;
    }
    DemoSummary s;
    if (!demosummarize(bytes.data(), bytes.size(), &s)) {
        fprintf(stderr, "demo: %s refused: %s\n", path, s.reader.why);
        return 1;
    }
    const DemoHeader& h = s.reader.header;
    char started[32];
    time_t start = time_t(h.starttime);
    tm local;
    strftime(started, sizeof started, "%Y-%m-%d %H:%M:%S", localtime_r(&start, &local));
    printf("format: Brickfray demo, version %d\n", h.version);
    printf("server: %s\n", h.servername);
    printf("map: %s\n", h.mapname);
    printf("started: %s\n", started);
    printf("player limit: %d, caplimit: %d\n", h.maxplayers, h.caplimit);
    printf("duration: %.1f s\n", double(s.durationms) / 1000.0);
    // A round is finished by a winning capture. With 3 wins, a win as the last message prints 3
    // rounds; messages after the third win mean a fourth was under way, so 4 is printed as
    // unfinished. lastwinner is -1 when the slot's team was not seen, and must not index
    // TEAM_NAMES.
    if (s.endedbywin && s.lastwinner >= 0)
        printf("rounds: %d, the last won by %s\n", s.wins, TEAM_NAMES[s.lastwinner]);
    else
        printf("rounds: %d, the last unfinished\n", s.wins + 1);
    std::string names;
    for (const std::string& n : s.players)
        names += (names.empty() ? "" : ", ") + n;
    printf("players: %zu%s%s%s\n", s.players.size(), names.empty() ? "" : " (", names.c_str(),
           names.empty() ? "" : ")");
    printf("chunks: %d (%d world, %d snapshots, %d messages, %d end), %ld messages\n", s.reader.chunks,
           s.chunkcount[DEMO_CHUNK_WORLD], s.chunkcount[DEMO_CHUNK_SNAPSHOT], s.chunkcount[DEMO_CHUNK_MESSAGES],
           s.chunkcount[DEMO_CHUNK_END], s.messages);
    if (s.reader.whole)
        printf("whole: yes\n");
    else
        printf("whole: no, %s\n", s.reader.why);
    return 0;
}

int map(const char* path, const char* out, double seconds)
{
    std::vector<uint8_t> bytes;
    if (readwholefile(path, &bytes) != 0) {
        fprintf(stderr, "demo: cannot read %s\n", path);
        return 1;
    }
    // A negative time asks for the end, so the largest time is used. main keeps seconds below
    // 4.0e6, which is 4.0e9 ms and fits 32 bits.
    uint32_t at = seconds < 0 ? UINT32_MAX : uint32_t(seconds * 1000.0 + 0.5);
    static DemoWorldReplay replay;
    char why[200];
    if (!demoworldat(bytes.data(), bytes.size(), at, &replay, why, sizeof why)) {
        fprintf(stderr, "demo: %s: %s\n", path, why);
        return 1;
    }
    FILE* f = fopen(out, "wb");
    // mapsave gets just the file: the world it writes is the one demoworldat left in the loaded
    // map.
    if (!f || !mapsave(f)) {
        fprintf(stderr, "demo: cannot write %s\n", out);
        return 1;
    }
    printf("The world at %.3f s written to %s (%d block changes after the snapshot)\n",
           double(replay.reachedms) / 1000.0, out, replay.blockmessages);
    // A broken recording matters here when it kept the replay from the time asked for. Damage past
    // that point is not mentioned: with 10 s asked for and reached, nothing is printed.
    if (!replay.reader.whole && replay.reader.stopped && (seconds < 0 || replay.reachedms < at))
        printf("The demo stops early: %s\n", replay.reader.why);
    return 0;
}

// main has checked that argc is at least 4, so FILE and DIR exist and the count left for options
// is 0 or more. Options are read first, so a wrong one ends the run before the folder is made.
int frames(int argc, char** argv)
{
    const char* path = argv[2];
    FramesOptions options;
    char why[240];
    if (!readframesoptions(argc - 4, argv + 4, &options, why, sizeof why)) {
        fprintf(stderr, "demo: %s\n", why);
        return usage(stderr, 2);
    }
    std::vector<uint8_t> bytes;
    if (readwholefile(path, &bytes) != 0) {
        fprintf(stderr, "demo: cannot read %s\n", path);
        return 1;
    }
    char dir[PATH_MAX];
    // An existing folder is fine, and frames of the same number in it are overwritten. mkdir makes
    // just the last part of the path, so its parents must exist.
    if ((mkdir(argv[3], 0777) != 0 && errno != EEXIST) || !realpath(argv[3], dir)) {
        fprintf(stderr, "demo: cannot make the folder %s\n", argv[3]);
        return 1;
    }
    if (!framesinit(programfolder().c_str(), options, why, sizeof why)) {
        fprintf(stderr, "demo: %s\n", why);
        return 1;
    }
    int n = writeframes(bytes.data(), bytes.size(), options, dir, why, sizeof why);
    if (n < 0) {
        fprintf(stderr, "demo: %s: %s\n", path, why);
        return 1;
    }
    printf("%d frames written to %s\n", n, dir);
    // Frames were drawn, yet the recording may have ended early; why is free for this text after a
    // success.
    if (!playback.timeline.whole) {
        playbackendtext(why, sizeof why);
        printf("%s\n", why);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Looked for before anything else, so demo map --help prints the help instead of taking --help
    // as a file name.
    for (int i = 1; i < argc; i++)
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0)
            return usage(stdout, 0);
    if (argc == 3 && strcmp(argv[1], "info") == 0)
        return info(argv[2]);
    if ((argc == 4 || argc == 6) && strcmp(argv[1], "map") == 0) {
        double seconds = -1;
        if (argc == 6) {
            char* end;
            seconds = strtod(argv[5], &end);
            // The negated range refuses nan as well, and the upper bound keeps the milliseconds in
            // map within 32 bits.
            if (strcmp(argv[4], "--at") != 0 || end == argv[5] || *end || !(seconds >= 0 && seconds < 4.0e6))
                return usage(stderr, 2);
        }
        return map(argv[2], argv[3], seconds);
    }
    if (argc >= 4 && strcmp(argv[1], "frames") == 0)
        return frames(argc, argv);
    return usage(stderr, 2);
}
