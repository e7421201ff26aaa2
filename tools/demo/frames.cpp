// demo frames: the playback engine run tick by tick, a frame drawn at each
// frame time with the client's own world drawing, the PNG files compressed
// and written by a pool of threads while the next frames are drawn.
#include "frames.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "client/frame.h"
#include "client/session/clientstate.h"
#include "client/view/models.h"
#include "client/view/view.h"
#include "client/watch/playback.h"
#include "client/watch/watchcamera.h"
#include "render/pngwrite.h"
#include "render/render.h"

namespace {

constexpr int PNG_LEVEL = 1; // frames for a video: speed over size

// Accepts text that is one number from end to end: 30x fails on the leftover x, empty text on end
// == text. The range test is written negated so that nan, which strtod reads, fails too. *out is
// untouched on failure.
int number(const char* text, double lo, double hi, double* out)
{
    char* end;
    double v = strtod(text, &end);
    if (end == text || *end || !(v >= lo && v <= hi))
        return 0;
    *out = v;
    return 1;
}

// Goes through number, so 30.0 and 3e1 both read as 30 while 29.5 is refused. The range is checked
// first, which keeps int(v) within what an int can hold.
int integer(const char* text, int lo, int hi, int* out)
{
    double v;
    if (!number(text, lo, hi, &v) || v != double(int(v)))
        return 0;
    *out = int(v);
    return 1;
}

int readsize(const char* text, FramesOptions* o)
{
    int w, h;
    char x;
    if (sscanf(text, "%d%c%d", &w, &x, &h) != 3 || x != 'x' || w < MIN_XRES || w > MAX_XRES || h < MIN_YRES ||
        h > MAX_YRES)
        return 0;
    o->width = w;
    o->height = h;
    return 1;
}

int readcamera(const char* text, FramesOptions* o)
{
    float* p = o->place;
    char end;
    // The extra %c catches trailing text: five plain values answer 5, while 1,2,3,4,5z answers 6
    // and is refused.
    if (sscanf(text, "%f,%f,%f,%f,%f%c", &p[0], &p[1], &p[2], &p[3], &p[4], &end) != 5)
        return 0;
    for (int i = 0; i < 5; i++)
        if (!(p[i] >= -1000.0f && p[i] <= 1000.0f))
            return 0;
    o->camera = 1;
    return 1;
}

std::vector<uint8_t> raybuffer;

} // namespace

int readframesoptions(int argc, char** argv, FramesOptions* o, char* why, size_t whysize)
{
    for (int i = 0; i < argc; i++) {
        const char* name = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        int ok = 0;
        if (!value)
            ok = 0;
        else if (strcmp(name, "--size") == 0)
            ok = readsize(value, o);
        else if (strcmp(name, "--fps") == 0)
            ok = integer(value, 1, 1000, &o->fps);
        else if (strcmp(name, "--from") == 0)
            ok = number(value, 0, 4.0e6, &o->from);
        else if (strcmp(name, "--to") == 0)
            ok = number(value, 0, 4.0e6, &o->to);
        else if (strcmp(name, "--follow") == 0)
            ok = integer(value, 0, MAX_PLAYERS - 1, &o->follow);
        else if (strcmp(name, "--camera") == 0)
            ok = readcamera(value, o);
        else if (strcmp(name, "--threads") == 0)
            ok = integer(value, 1, MAX_RENDER_THREADS, &o->threads);
        if (!ok) {
            snprintf(why, whysize, "%s%s%s: not an option of demo frames, or a wrong value", name, value ? " " : "",
                     value ? value : "");
            return 0;
        }
        // Options come in pairs, so this steps over the value; a name at the very end has no value
        // and was refused above.
        i++;
    }
    if (o->follow >= 0 && o->camera) {
        snprintf(why, whysize, "--follow and --camera exclude each other");
        return 0;
    }
    if (o->to >= 0 && o->to < o->from) {
        snprintf(why, whysize, "--to lies before --from");
        return 0;
    }
    return 1;
}

int framesinit(const char* folder, const FramesOptions& o, char* why, size_t whysize)
{
    char here[4096];
    if (!getcwd(here, sizeof here) || chdir(folder) != 0) {
        snprintf(why, whysize, "cannot enter %s", folder);
        return 0;
    }
    // The path is relative, so it is tested while inside folder, and before loadmodels runs. The
    // old working directory is restored below in either case.
    int loaded = access("kv6/PLAYERHEAD.kv6", R_OK) == 0;
    if (loaded) {
        renderinit();
        setfacedarkening();
        loadmodels();
        tint = 0x7F7F7F;
    }
    if (chdir(here) != 0 || !loaded) {
        snprintf(why, whysize, "the game's models are not in %s/kv6", folder);
        return 0;
    }
    xres = o.width;
    yres = o.height;
    raybuffer.assign(raybufferbytes(xres, yres) & ~size_t(7), 0);
    setraybuffer(raybuffer.data(), raybuffer.size());
    // hardware_concurrency may answer 0 when the count is unknown, which the clamp below turns
    // into 1.
    int threads = o.threads ? o.threads : int(std::thread::hardware_concurrency());
    setrenderthreads(threads < 1 ? 1 : threads > MAX_RENDER_THREADS ? MAX_RENDER_THREADS : threads);
    return 1;
}

// Needs framesinit first, since the picture size comes from xres and yres. One pixel buffer serves
// all frames, so a sink that keeps a frame must copy it, as queueframe does.
int drawframes(const uint8_t* bytes, size_t length, const FramesOptions& o, FrameSink sink, void* context, char* why,
               size_t whysize)
{
    if (!playbackopen(bytes, length, why, whysize))
        return -1;
    // Rounded to the nearest millisecond: 2.0006 s becomes 2001.
    uint32_t from = uint32_t(o.from * 1000.0 + 0.5);
    uint32_t end = playback.timeline.endms;
    if (from > end) {
        snprintf(why, whysize, "--from %.3f lies past the end of the recording at %.3f s: no frame to draw", o.from,
                 double(end) / 1000.0);
        return -1;
    }
    uint32_t to = o.to < 0 || o.to * 1000.0 > double(end) ? end : uint32_t(o.to * 1000.0 + 0.5);
    if (!playbackseek(from, why, whysize))
        return -1;
    if (o.camera)
        watchcameraplace(o.place[0], o.place[1], o.place[2], o.place[3], o.place[4]);
    else
        watchcamerafollow(o.follow >= 0 ? o.follow : watchnextplayer(-1, 1), 1);
    std::vector<uint32_t> pixels(size_t(xres) * size_t(yres));
    int frames = 0;
    for (int64_t k = 0;; k++) {
        // Counted from the start rather than added up frame by frame, so rounding does not pile
        // up: at 30 fps the offsets are 0, 33, 66, 100 ms. A frame that falls exactly on to is
        // drawn, so 0 to 1 s gives 31 frames.
        uint32_t at = from + uint32_t(k * 1000 / o.fps);
        if (at > to)
            break;
        playbackrun(at);
        watchcameraview();
        clientdrawworld(chooseview(), reinterpret_cast<uint8_t*>(pixels.data()), xres * 4);
        sink(++frames, pixels.data(), context);
    }
    return frames;
}

namespace {

// The PNG writers: frames queue up (at most a few per writer, so that the
// drawing waits rather than filling memory) and each writer takes the oldest.
struct Writers {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::pair<int, std::vector<uint32_t>>> queue;
    size_t most;
    int done = 0;
    int failed = 0; // the number of the first frame that could not be written
    std::string dir;
    int width, height;
};

// Holds the lock except while compressing and writing. Once done is set it keeps taking frames
// until the queue is empty, so nothing queued is lost.
void writer(Writers* w)
{
    std::unique_lock<std::mutex> hold(w->lock);
    for (;;) {
        w->changed.wait(hold, [w] { return w->done || !w->queue.empty(); });
        if (w->queue.empty())
            return;
        auto [n, frame] = std::move(w->queue.front());
        w->queue.pop_front();
        // Wakes queueframe, which may be waiting for room; it shares the one condition variable
        // with the writers, hence notify_all.
        w->changed.notify_all();
        hold.unlock();
        char name[32];
        snprintf(name, sizeof name, "/frame-%06d.png", n);
        std::vector<uint8_t> file;
        std::string path = w->dir + name;
        FILE* f = nullptr;
        int ok = encodepng(frame.data(), w->width * 4, w->width, w->height, false, file, PNG_LEVEL) &&
                 (f = fopen(path.c_str(), "wb")) != nullptr && fwrite(file.data(), 1, file.size(), f) == file.size();
        // Buffered data may fail to reach the disk until fclose, so its result counts as well.
        if (f && fclose(f) != 0)
            ok = 0;
        hold.lock();
        // Writers finish out of order, so the lowest failed number is kept: 7 then 5 leaves 5.
        // Numbers start at 1, which frees 0 to mean no failure.
        if (!ok && (!w->failed || n < w->failed))
            w->failed = n;
    }
}

void queueframe(int n, const uint32_t* pixels, void* context)
{
    Writers* w = static_cast<Writers*>(context);
    std::unique_lock<std::mutex> hold(w->lock);
    w->changed.wait(hold, [w] { return w->queue.size() < w->most; });
    w->queue.emplace_back(n, std::vector<uint32_t>(pixels, pixels + size_t(w->width) * size_t(w->height)));
    w->changed.notify_all();
}

} // namespace

int writeframes(const uint8_t* bytes, size_t length, const FramesOptions& o, const std::string& dir, char* why,
                size_t whysize)
{
    Writers w;
    w.dir = dir;
    // drawframes sizes its pixels by xres and yres too, so the copies in queueframe match the
    // buffer.
    w.width = xres;
    w.height = yres;
    int count = int(std::thread::hardware_concurrency());
    count = count < 1 ? 1 : count;
    // Bounds memory: with 8 processors 16 frames wait at most, about 59 MB at 1280x720.
    w.most = size_t(2 * count);
    std::vector<std::thread> pool;
    for (int i = 0; i < count; i++)
        pool.emplace_back(writer, &w);
    int frames = drawframes(bytes, length, o, queueframe, &w, why, whysize);
    {
        // Also reached when drawing failed, so the writers end and can be joined in either case.
        std::lock_guard<std::mutex> hold(w.lock);
        w.done = 1;
        w.changed.notify_all();
    }
    // After the joins no writer touches w, so failed can be read without the lock and w may go out
    // of scope.
    for (std::thread& t : pool)
        t.join();
    if (frames >= 0 && w.failed) {
        snprintf(why, whysize, "cannot write %s/frame-%06d.png", dir.c_str(), w.failed);
        return -1;
    }
    return frames;
}
