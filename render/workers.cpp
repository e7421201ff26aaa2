// The worker pool. Jobs are handed out through one 64-bit cursor holding the
// job's number in its upper half and the next unclaimed chunk in its lower
// half: a thread claims a chunk with a compare-and-swap that also proves the
// job is still the current one, so a worker that wakes late can never take a
// chunk of a finished job. A job's description stays untouched until its
// last chunk is done, which cannot happen while a claimed chunk runs.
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

struct Job {
    std::atomic<void (*)(void*, int)> body{nullptr};
    std::atomic<void*> context{nullptr};
    std::atomic<int> count{0};
    std::atomic<int> done{0};
};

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
            workers.emplace_back([this] { work(); });
    }

    void run(int count, void (*body)(void*, int), void* context)
    {
        if (count <= 0)
            return;
        if (workers.empty() || count == 1) {
            for (int i = 0; i < count; i++)
                body(context, i);
            return;
        }
        uint32_t number = ++lastjob;
        Job& job = jobs[number % JOB_SLOTS];
        job.body.store(body, std::memory_order_relaxed);
        job.context.store(context, std::memory_order_relaxed);
        job.count.store(count, std::memory_order_relaxed);
        job.done.store(0, std::memory_order_relaxed);
        {
            std::lock_guard<std::mutex> lock(sleep);
            cursor.store(uint64_t(number) << 32, std::memory_order_release);
        }
        wake.notify_all();
        runclaimed(number);
        while (job.done.load(std::memory_order_acquire) != count)
            _mm_pause();
    }

private:
    static constexpr int JOB_SLOTS = 4;
    Job jobs[JOB_SLOTS];
    std::atomic<uint64_t> cursor{0};
    uint32_t lastjob = 0; // written by the calling thread only
    std::vector<std::thread> workers;
    std::mutex sleep;
    std::condition_variable wake;
    bool stopping = false; // guarded by sleep

    // Claims and runs chunks of job number until none is left.
    void runclaimed(uint32_t number)
    {
        Job& job = jobs[number % JOB_SLOTS];
        uint64_t seen = cursor.load(std::memory_order_acquire);
        for (;;) {
            if (uint32_t(seen >> 32) != number)
                return;
            int chunk = int(uint32_t(seen));
            if (chunk >= job.count.load(std::memory_order_relaxed))
                return;
            if (!cursor.compare_exchange_weak(seen, seen + 1, std::memory_order_acq_rel, std::memory_order_acquire))
                continue;
            job.body.load(std::memory_order_relaxed)(job.context.load(std::memory_order_relaxed), chunk);
            job.done.fetch_add(1, std::memory_order_release);
            seen = cursor.load(std::memory_order_acquire);
        }
    }

    // A frame hands out several jobs back to back: a worker spins a little
    // before it sleeps, so that it is awake for the next one.
    void work()
    {
        using clock = std::chrono::steady_clock;
        uint32_t last = uint32_t(cursor.load(std::memory_order_acquire) >> 32);
        for (;;) {
            clock::time_point spinend = clock::now() + std::chrono::microseconds(300);
            uint32_t number = last;
            for (int i = 0; number == last; i++) {
                number = uint32_t(cursor.load(std::memory_order_acquire) >> 32);
                if (number != last)
                    break;
                // Spinning alone would never see a stop.
                if ((i & 63) == 63 && clock::now() > spinend) {
                    std::unique_lock<std::mutex> lock(sleep);
                    wake.wait(lock, [&] {
                        return stopping || uint32_t(cursor.load(std::memory_order_acquire) >> 32) != last;
                    });
                    if (stopping)
                        return;
                    number = uint32_t(cursor.load(std::memory_order_acquire) >> 32);
                    break;
                }
                _mm_pause();
            }
            last = number;
            runclaimed(number);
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

int renderthreads()
{
    return pool.threads();
}

int defaultrenderthreads()
{
    unsigned cores = std::thread::hardware_concurrency();
    return cores < 1 ? 1 : (cores > 4 ? 4 : int(cores));
}
