// The fetch with cpp-httplib's client: short waits, the reply's size capped
// while it arrives, only a 200 answer taken.
#include "client/menu/masterfetch.h"

#include <cstdio>
#include <httplib.h>

#include "client/menu/masterreply.h"

namespace {

constexpr const char* LIST_PATH = "/servers.json";

// httplib reports Canceled when one of the receivers in run returns false. run looks at the size
// and the status first, since those give a better reason.
const char* failure(httplib::Error error)
{
    switch (error) {
    case httplib::Error::Connection: return "cannot connect";
    case httplib::Error::ConnectionTimeout: return "no connection in time";
    case httplib::Error::Read: return "no reply in time";
    case httplib::Error::Canceled: return "a reply that cannot be read";
    default: return "the connection failed";
    }
}

void failed(MasterFetch* fetch, const char* why)
{
    // The text is written before the state is stored with release order, so a frame that reads
    // FETCH_FAILED through masterfetchpoll also sees the whole text.
    snprintf(fetch->problem, sizeof fetch->problem, "No master server answers at %.100s:%d (%s)", fetch->host.c_str(),
             fetch->port, why);
    fetch->state.store(FETCH_FAILED, std::memory_order_release);
}

void run(MasterFetch* fetch)
{
    httplib::Client client(fetch->host, fetch->port);
    {
        // The check and the publishing of the pointer share one hold of the lock: a stop either
        // came before and is seen here, or comes later and finds the client to shut.
        std::lock_guard<std::mutex> hold(fetch->lock);
        if (fetch->cancelled.load())
            return;
        fetch->client = &client;
    }
    client.set_connection_timeout(FETCH_CONNECT_SECONDS, 0);
    client.set_read_timeout(FETCH_TRANSFER_SECONDS, 0);
    client.set_write_timeout(FETCH_TRANSFER_SECONDS, 0);
    bool toolarge = false;
    int status = 0;
    httplib::Result result = client.Get(
        LIST_PATH,
        [&](const httplib::Response& response) {
            // Kept because refusing the body makes Get fail with a mere Canceled; the status tells
            // the player more.
            status = response.status;
            return status == 200 && !fetch->cancelled.load();
        },
        [&](const char* data, size_t length) {
            // Tested before the append, so body never grows past the cap: with 4,194,000 bytes
            // held, a further 400 would pass 4,194,304 and end the transfer.
            toolarge = fetch->body.size() + length > MASTER_REPLY_MAX_BYTES;
            if (toolarge || fetch->cancelled.load())
                return false;
            fetch->body.append(data, length);
            return true;
        });
    {
        std::lock_guard<std::mutex> hold(fetch->lock);
        // The client is a local of this function, so the pointer is withdrawn while it still
        // exists, under the lock that a stop holds when using it.
        fetch->client = nullptr;
    }
    if (toolarge) {
        failed(fetch, masterreplyproblem(MASTER_REPLY_TOO_LARGE));
    } else if (status != 0 && status != 200) {
        char why[40];
        snprintf(why, sizeof why, "HTTP status %d", status);
        failed(fetch, why);
    } else if (!result) {
        failed(fetch, failure(result.error()));
    } else {
        fetch->state.store(FETCH_DONE, std::memory_order_release);
    }
}

} // namespace

void masterfetchstart(MasterFetch* fetch, const char* host, int port)
{
    // Joins the previous thread: assigning to a std::thread that is still joinable ends the
    // program, and the fields below may be written only when no worker uses them.
    masterfetchstop(fetch);
    fetch->host = host;
    fetch->port = port;
    fetch->body.clear();
    fetch->problem[0] = 0;
    fetch->cancelled.store(0);
    fetch->state.store(FETCH_RUNNING);
    fetch->worker = std::thread([fetch] {
        // The library reports its failures as results; nothing it might
        // throw on a hostile reply may end the program.
        try {
            run(fetch);
        } catch (...) {
            failed(fetch, "a reply that cannot be read");
        }
    });
}

int masterfetchpoll(const MasterFetch* fetch)
{
    return fetch->state.load(std::memory_order_acquire);
}

void masterfetchstop(MasterFetch* fetch)
{
    // Set before the lock is taken, so a worker that has not yet published its client gives up by
    // itself.
    fetch->cancelled.store(1);
    {
        std::lock_guard<std::mutex> hold(fetch->lock);
        if (fetch->client)
            fetch->client->stop();
    }
    // A finished thread must be joined too; a fetch never started has none, so stopping it does no
    // harm.
    if (fetch->worker.joinable())
        fetch->worker.join();
    // Replaces whatever state the worker left, so a result not taken before the stop is no longer
    // reported.
    fetch->state.store(FETCH_IDLE);
}
