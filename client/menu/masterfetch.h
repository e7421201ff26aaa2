#pragma once
// The master's list fetched over HTTP on a thread of its own, so that a slow
// or silent master never holds the window's frames: the frame starts a
// fetch, looks at its state each frame and takes the body when it is done.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class Client;
}

enum FetchState { FETCH_IDLE, FETCH_RUNNING, FETCH_DONE, FETCH_FAILED };

// The waits of one fetch: the connect, and each read or write.
constexpr int FETCH_CONNECT_SECONDS = 2, FETCH_TRANSFER_SECONDS = 3;

struct MasterFetch {
    std::thread worker;
    std::atomic<int> state{FETCH_IDLE}; // FetchState; the fields below belong to the worker while RUNNING
    std::atomic<int> cancelled{0};
    std::mutex lock;                   // guards client
    httplib::Client* client = nullptr; // the worker's request, which a stop cuts short
    std::string host;
    int port = 0;
    std::string body;  // FETCH_DONE: the reply, at most MASTER_REPLY_MAX_BYTES
    char problem[200]; // FETCH_FAILED: why, for the player
};

// Starts GET /servers.json from host:port (a fetch still running is stopped
// first).
void masterfetchstart(MasterFetch* fetch, const char* host, int port);
// The fetch's state; the body or the problem may be read once it is done or
// failed.
int masterfetchpoll(const MasterFetch* fetch);
// Stops a running fetch (its connection is shut; a connect under way ends
// within its wait) and waits for its thread.
void masterfetchstop(MasterFetch* fetch);
