#pragma once
// The renderer's worker threads: made once by setrenderthreads and reused
// for every frame. A job is a count of independent chunks; the calling thread
// takes chunks too and returns when every chunk is done, so whatever the
// chunks wrote is visible to it afterwards.
#include <type_traits>

// Runs body(context, chunk) for chunk = 0..count - 1 spread over the workers.
// Thread t of n (0 the caller) takes its share, chunks count * t / n up to
// count * (t + 1) / n, first and then helps with the others' from their far
// end, so that a job listed the same way every frame gives each thread
// mostly the same chunks. A job of more than 65535 chunks runs on the
// calling thread alone.
void runchunks(int count, void (*body)(void* context, int chunk), void* context);

// The pool thread running the calling code: 0 for the thread that hands
// out the jobs, 1.. for the workers.
int workerindex();

template <class Body>
void parallelchunks(int count, Body&& body)
{
    using B = std::remove_reference_t<Body>;
    runchunks(count, [](void* context, int chunk) { (*static_cast<B*>(context))(chunk); }, &body);
}
