// The worker pool. A job's chunks are split into one share per thread, and
// each thread takes its own share's chunks in order before it helps with
// the others' (from their far end): frame after frame a thread then casts
// the same rays and draws the same pixels, whose cache lines stay in its
// core's cache (moving them between cores costs more than the work). Each
// share has a cursor holding the job's number and the share's unclaimed
// chunks: a thread claims a chunk with a compare-and-swap that also proves
// the job is still the current one, so a worker that wakes late can never
// take a chunk of a finished job. A job's description stays untouched until
// its last chunk is done, which cannot happen while a claimed chunk runs.
#include "render/workers.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>
#include <xmmintrin.h>

#include "render/render.h"

namespace {

thread_local int currentworker = 0;

struct Job {
    std::atomic<void (*)(void*, int)> body{nullptr};
    std::atomic<void*> context{nullptr};
    std::atomic<int> done{0};
};

// Job number (upper 32 bits), end of the share's unclaimed chunks (16) and
// the next of them (16).
struct alignas(64) ShareCursor {
    std::atomic<uint64_t> word{0};
};

constexpr uint64_t sharecursor(uint32_t number, int end, int next)
{
    return uint64_t(number) << 32 | uint64_t(end) << 16 | uint64_t(next);
}

class WorkerPool {
public:
    ~WorkerPool() { resize(1); }

    int threads() const { return int(workers.size()) + 1; }

    void resize(int n)
    {
        if (n == threads())
            return;
        {
            std::lock_guard<std::mutex> lock(sleep);
            stopping = true;
        }
        wake.notify_all();
        for (std::thread& t : workers)
            t.join();
        workers.clear();
        stopping = false;
        for (int i = 1; i < n; i++)
            workers.emplace_back([this, i] { work(i); });
    }

    void run(int count, void (*body)(void*, int), void* context)
    {
        if (count <= 0)
            return;
        if (workers.empty() || count == 1 || count > MAX_CHUNKS) {
            for (int i = 0; i < count; i++)
                body(context, i);
            return;
        }
        uint32_t number = ++lastjob;
        Job& job = jobs[number % JOB_SLOTS];
        job.body.store(body, std::memory_order_relaxed);
        job.context.store(context, std::memory_order_relaxed);
        job.done.store(0, std::memory_order_relaxed);
        const int n = threads();
        for (int t = 0; t < n; t++)
            shares[t].word.store(sharecursor(number, count * (t + 1) / n, count * t / n), std::memory_order_relaxed);
        {
            std::lock_guard<std::mutex> lock(sleep);
            current.store(number, std::memory_order_release);
        }
        wake.notify_all();
        runclaimed(number, 0);
        while (job.done.load(std::memory_order_acquire) != count)
            _mm_pause();
    }

private:
    static constexpr int JOB_SLOTS = 4;
    static constexpr int MAX_CHUNKS = 0xFFFF;
    Job jobs[JOB_SLOTS];
    ShareCursor shares[MAX_RENDER_THREADS];
    alignas(64) std::atomic<uint32_t> current{0}; // number of the job being handed out
    uint32_t lastjob = 0;                         // written by the calling thread only
    std::vector<std::thread> workers;
    std::mutex sleep;
    std::condition_variable wake;
    bool stopping = false; // guarded by sleep

    // Claims and runs chunks of job number until none is left: from the
    // front of thread self's own share, then from the back of the others'
    // (so that what is left of a share stays one run, in order, for its
    // owner). Counts them done once, at the end, since every count is a
    // write to a cache line all threads share.
    void runclaimed(uint32_t number, int self)
    {
        Job& job = jobs[number % JOB_SLOTS];
        const int n = threads();
        int ran = 0;
        for (int k = 0; k < n; k++) {
            std::atomic<uint64_t>& cursor = shares[(self + k) % n].word;
            const bool own = k == 0;
            uint64_t seen = cursor.load(std::memory_order_acquire);
            while (uint32_t(seen >> 32) == number) {
                int next = int(seen & 0xFFFF), end = int(seen >> 16 & 0xFFFF);
                if (next >= end)
                    break;
                uint64_t claimed = own ? seen + 1 : seen - (uint64_t(1) << 16);
                if (!cursor.compare_exchange_weak(seen, claimed, std::memory_order_acq_rel, std::memory_order_acquire))
                    continue;
                job.body.load(std::memory_order_relaxed)(job.context.load(std::memory_order_relaxed), own ? next : end - 1);
                ran++;
                seen = cursor.load(std::memory_order_acquire);
            }
        }
        if (ran)
            job.done.fetch_add(ran, std::memory_order_release);
    }

    // A frame hands out its work as one job, and the next comes a frame
    // later: a worker spins only briefly (for a job that follows at once)
    // and then sleeps, so that waiting costs no processor time.
    static constexpr int SPIN_MICROSECONDS = 20;
    void work(int self)
    {
        currentworker = self;
        using clock = std::chrono::steady_clock;
        uint32_t last = current.load(std::memory_order_acquire);
        for (;;) {
            clock::time_point spinend = clock::now() + std::chrono::microseconds(SPIN_MICROSECONDS);
            uint32_t number = last;
            for (int i = 0; number == last; i++) {
                number = current.load(std::memory_order_acquire);
                if (number != last)
                    break;
                // Spinning alone would never see a stop.
                if ((i & 63) == 63 && clock::now() > spinend) {
                    std::unique_lock<std::mutex> lock(sleep);
                    wake.wait(lock, [&] { return stopping || current.load(std::memory_order_acquire) != last; });
                    if (stopping)
                        return;
                    number = current.load(std::memory_order_acquire);
                    break;
                }
                _mm_pause();
            }
            last = number;
            runclaimed(number, self);
        }
    }
};

WorkerPool pool;

} // namespace

void runchunks(int count, void (*body)(void*, int), void* context)
{
    pool.run(count, body, context);
}

void setrenderthreads(int n)
{
    pool.resize(n < 1 ? 1 : (n > MAX_RENDER_THREADS ? MAX_RENDER_THREADS : n));
}

int workerindex()
{
    return currentworker;
}

int renderthreads()
{
    return pool.threads();
}

int defaultrenderthreads()
{
    unsigned cores = std::thread::hardware_concurrency();
    return cores < 1 ? 1 : (cores > 4 ? 4 : int(cores));
}
