// The server's demo recorder. The tick side collects message records and
// copies of the world; the writer thread compresses them into chunks and
// writes them, so that a tick never waits for zlib or the disk.
#include "server/demorecord.h"

#include "demo/demoformat.h"
#include "demo/demoread.h"
#include "demo/demosnapshot.h"
#include "demo/demoworld.h"
#include "net/messages.h"
#include "platform/clock.h"
#include "platform/config.h"
#include "server/joinsequence.h"
#include "server/players.h"
#include "server/serverstate.h"
#include "simulation/player.h"
#include "world/voxelmap.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <dirent.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t CHUNK_MS = 1000;          // messages are handed on once a second
constexpr size_t CHUNK_BYTES = 256 * 1024;   // or sooner when this many are waiting
constexpr int HEADER_JOB = 0;                // a job written as it is

// One piece of the file, in queue order. type is HEADER_JOB or a DEMO_CHUNK_ value, timems counts
// from the recording's start, and raw is still uncompressed.
struct Job {
    int type;
    uint32_t timems;
    std::vector<uint8_t> raw;
};

// Shared by the two threads: lock guards jobs and closing, while file is the writer thread's alone
// once it runs. failure is filled before failed is set, and the tick side reads it only after
// joining the thread.
struct Writer {
    std::thread thread;
    std::mutex lock;
    std::condition_variable wake;
    std::deque<Job> jobs;
    int closing = 0;
    FILE* file = nullptr;
    std::atomic<int> failed{0};
    char failure[160] = "";
};

// Touched by the tick side only; the writer thread gets its Writer pointer and never looks here.
// chunkstart and lastsnapshot are milliseconds since startnow.
struct Recording {
    int enabled = 0;
    int keep = DEMO_KEEP_DEFAULT;
    int active = 0;
    int stopped = 0; // after a failure: no more files
    int won = 0;
    char path[64] = "";
    float startnow = 0;
    uint32_t chunkstart = 0, lastsnapshot = 0;
    std::vector<uint8_t> messages;
    size_t lastrecord = 0; // offset of the latest record, for merging its receivers
    std::vector<uint8_t> startworld;
    std::vector<size_t> startcolumns; // where each column starts in startworld
    Writer* writer = nullptr;
};

Recording rec;

void writerrun(Writer* w)
{
    std::vector<uint8_t> out;
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> hold(w->lock);
            w->wake.wait(hold, [w] { return w->closing || !w->jobs.empty(); });
            // Empty here means closing is set, so the thread leaves only once the queue is
            // drained.
            if (w->jobs.empty())
                break;
            job = std::move(w->jobs.front());
            w->jobs.pop_front();
        }
        // After a failure the jobs are still taken and dropped: the queue cannot pile up and
        // nothing follows a half-written chunk.
        if (w->failed.load())
            continue;
        out.clear();
        if (job.type == HEADER_JOB)
            out.swap(job.raw);
        else if (demoappendchunk(&out, job.type, job.timems, job.raw.data(), job.raw.size(), 6) != 0) {
            snprintf(w->failure, sizeof w->failure, "a chunk could not be compressed");
            w->failed.store(1);
            continue;
        }
        // Cleared so that an older error is not reported; a failure that sets none reads as EIO.
        errno = 0;
        if (fwrite(out.data(), 1, out.size(), w->file) != out.size() || fflush(w->file) != 0) {
            snprintf(w->failure, sizeof w->failure, "%s", strerror(errno ? errno : EIO));
            w->failed.store(1);
        }
    }
    if (fclose(w->file) != 0 && !w->failed.load()) {
        snprintf(w->failure, sizeof w->failure, "%s", strerror(errno ? errno : EIO));
        w->failed.store(1);
    }
}

void submit(int type, uint32_t timems, std::vector<uint8_t> raw)
{
    {
        std::lock_guard<std::mutex> hold(rec.writer->lock);
        rec.writer->jobs.push_back(Job{type, timems, std::move(raw)});
    }
    rec.writer->wake.notify_one();
}

// Ends the writer thread after what is queued; its failure text, if any.
void finishwriter(char* failure, size_t size)
{
    Writer* w = rec.writer;
    {
        std::lock_guard<std::mutex> hold(w->lock);
        w->closing = 1;
    }
    w->wake.notify_one();
    w->thread.join();
    // Copied out after the join, when the thread can no longer write it, and before the delete
    // that frees it.
    snprintf(failure, size, "%s", w->failed.load() ? w->failure : "");
    delete w;
    rec.writer = nullptr;
}

uint32_t nowms()
{
    // 2.5 seconds after the start gives 2500; a clock at or before startnow gives 0, as a negative
    // float must not be converted to unsigned.
    float elapsed = server.now - rec.startnow;
    return elapsed > 0 ? uint32_t(elapsed * 1000.0f) : 0;
}

void flushmessages()
{
    if (rec.messages.empty())
        return;
    // The swap empties rec.messages without a copy, and the next message then sets a new
    // chunkstart. Reserving the old size spares the new buffer from growing step by step.
    std::vector<uint8_t> raw;
    raw.swap(rec.messages);
    rec.messages.reserve(raw.size());
    submit(DEMO_CHUNK_MESSAGES, rec.chunkstart, std::move(raw));
}

// A snapshot: the columns that differ from the start, then what a joining
// client learns of the players and the objects.
void snapshot(uint32_t timems, int diff)
{
    std::vector<uint8_t> raw;
    demosnapshotpayload(&raw, rec.startworld, rec.startcolumns, diff, timems, players, joingamestate(0));
    submit(DEMO_CHUNK_SNAPSHOT, timems, std::move(raw));
    rec.lastsnapshot = timems;
}

// A recording's file name: 8 digits, '-', 6 digits, an optional _N, ".demo".
int isrecording(const char* name)
{
    int digits = 0;
    // A short name fails at its terminating zero, so neither this loop nor name + 15 goes past its
    // end.
    for (int i = 0; i < 15; i++) {
        if (i == 8 ? name[i] != '-' : (name[i] < '0' || name[i] > '9'))
            return 0;
        digits++;
    }
    const char* rest = name + 15;
    if (*rest == '_') {
        rest++;
        if (*rest < '0' || *rest > '9')
            return 0;
        while (*rest >= '0' && *rest <= '9')
            rest++;
    }
    return digits == 15 && strcmp(rest, ".demo") == 0;
}

// Keeps the newest rec.keep recordings; their names sort by time.
void prune()
{
    DIR* dir = opendir("demos");
    if (!dir)
        return;
    std::vector<std::string> names;
    while (dirent* e = readdir(dir))
        if (isrecording(e->d_name))
            names.push_back(e->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());
    // With keep 20 and 23 names, i runs from 0 to 2 and the three oldest go. Written as a sum
    // because names.size() - keep would wrap when there are fewer files.
    for (size_t i = 0; i + size_t(rec.keep) < names.size(); i++)
        remove(("demos/" + names[i]).c_str());
}

FILE* createfile()
{
    time_t now = time(nullptr);
    tm local;
    localtime_r(&now, &local);
    char stamp[24];
    strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    for (int n = 1; n < 100; n++) {
        if (n == 1)
            snprintf(rec.path, sizeof rec.path, "demos/%s.demo", stamp);
        else
            snprintf(rec.path, sizeof rec.path, "demos/%s_%d.demo", stamp, n);
        // The x makes fopen fail with EEXIST rather than overwrite, so a second file in the same
        // second becomes _2, up to _99. Another error ends the search, with errno left for the
        // caller.
        FILE* f = fopen(rec.path, "wbx");
        if (f || errno != EEXIST)
            return f;
    }
    return nullptr;
}

// Called when no writer is left or none was started. stopped then keeps demorecordstart from
// opening files until demosettingsread clears it.
void fail(const char* why)
{
    printf("\nDemo recording stopped: %s: %s\n", rec.path, why);
    fflush(stdout);
    consolereprint();
    rec.active = 0;
    rec.stopped = 1;
    rec.path[0] = 0;
}

} // namespace

void demosettingsread()
{
    char value[16];
    rec.enabled = readconfigvalue("demos", value, sizeof value) && atoi(value) == 1;
    rec.stopped = 0;
    rec.keep = DEMO_KEEP_DEFAULT;
    if (readconfigvalue("demokeep", value, sizeof value)) {
        int keep = atoi(value);
        rec.keep = keep < 1 ? 1 : keep > 10000 ? 10000 : keep;
    }
}

void demorecordstart()
{
    if (!rec.enabled || rec.stopped || rec.active)
        return;
    if (mkdir("demos", 0755) != 0 && errno != EEXIST) {
        snprintf(rec.path, sizeof rec.path, "demos/");
        fail(strerror(errno));
        return;
    }
    FILE* f = createfile();
    if (!f) {
        fail(strerror(errno));
        return;
    }
    // After createfile, so the new file counts among those kept and a failed creation removes
    // nothing.
    prune();
    rec.writer = new Writer;
    rec.writer->file = f;
    rec.writer->thread = std::thread(writerrun, rec.writer);
    rec.active = 1;
    rec.won = 0;
    rec.startnow = server.now;
    rec.chunkstart = rec.lastsnapshot = 0;
    rec.messages.clear();
    rec.lastrecord = 0;

    DemoHeader header{};
    header.version = DEMO_VERSION;
    snprintf(header.servername, sizeof header.servername, "%s", server.servername);
    snprintf(header.mapname, sizeof header.mapname, "%s", server.mapname);
    header.starttime = wallseconds();
    header.maxplayers = server.maxplayers;
    header.caplimit = server.caplimit;
    std::vector<uint8_t> head(DEMO_HEADER_BYTES);
    demoheaderbytes(header, head.data());
    // Queue order is file order: the header first, then the world, then the snapshot at time 0.
    submit(HEADER_JOB, 0, std::move(head));

    demoworldbytes(&rec.startworld);
    rec.startcolumns = democolumnstarts(rec.startworld);
    // Passed as a copy, not moved: later snapshots are compared with startworld for the whole
    // recording.
    submit(DEMO_CHUNK_WORLD, 0, rec.startworld);
    snapshot(0, 0);
    printf("Recording %s\n", rec.path);
    fflush(stdout);
}

void demorecordmessage(uint32_t receivers, const uint8_t* bytes, int length)
{
    if (!rec.active || receivers == 0 || length <= 0 || length > int(MESSAGE_MAX_BYTES))
        return;
    uint32_t time = nowms();
    if (rec.messages.empty())
        rec.chunkstart = time;
    // The same message to several slots in a row is one record.
    if (!rec.messages.empty()) {
        uint8_t* last = rec.messages.data() + rec.lastrecord;
        if (demoget32(last) == time && demoget16(last + 8) == length &&
            memcmp(last + DEMO_MESSAGE_HEADER_BYTES, bytes, size_t(length)) == 0) {
            // Equal bytes in the same millisecond for masks 1 and 4 leave one record with mask 5,
            // written back low byte first at offset 4, between the time and the length.
            uint32_t merged = demoget32(last + 4) | receivers;
            for (int i = 0; i < 4; i++)
                last[4 + i] = uint8_t(merged >> (8 * i));
            return;
        }
    }
    rec.lastrecord = rec.messages.size();
    demoappendmessage(&rec.messages, time, receivers, bytes, size_t(length));
}

void demoroundwon()
{
    // Only a flag, so messages recorded before the tick's end still go into the old file.
    rec.won = 1;
}

void demorecordtick()
{
    if (!rec.active)
        return;
    if (rec.writer->failed.load()) {
        char failure[160];
        finishwriter(failure, sizeof failure);
        fail(failure);
        return;
    }
    uint32_t time = nowms();
    if (rec.won) {
        // If the stop reports a failure, stopped is set and the start does nothing.
        demorecordstop();
        demorecordstart();
        return;
    }
    // Whichever comes first: a chunk begun at 4200 goes at the first tick from 5200 on, or sooner
    // at CHUNK_BYTES.
    if (!rec.messages.empty() && (time - rec.chunkstart >= CHUNK_MS || rec.messages.size() >= CHUNK_BYTES))
        flushmessages();
    if (time - rec.lastsnapshot >= DEMO_SNAPSHOT_MS) {
        // Messages older than the snapshot must come before it in the file.
        flushmessages();
        snapshot(time, 1);
    }
}

void demorecordstop()
{
    if (!rec.active)
        return;
    flushmessages();
    submit(DEMO_CHUNK_END, nowms(), {});
    char failure[160];
    finishwriter(failure, sizeof failure);
    if (failure[0]) {
        fail(failure);
        return;
    }
    rec.active = 0;
    rec.path[0] = 0;
}

const char* demorecordpath()
{
    // Points into rec itself, so the text changes with the next start, stop or failure.
    return rec.path;
}
