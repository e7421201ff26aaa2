// master: the master server. Game servers advertise on UDP (the ENet link of
// their MASTER_INFO and MASTER_COUNT messages); the list is served over HTTP
// as /servers.json and as a live web page. Runs until SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>

#include "master/intake.h"
#include "master/listing.h"
#include "master/options.h"
#include "master/probe.h"
#include "master/servertable.h"
#include "master/web.h"
#include "net/masterhost.h"
#include "platform/clock.h"

namespace {

// The list is published when it changed, and once a second for lastseen.
constexpr int64_t PUBLISH_MIN_MS = 100;
constexpr int64_t PUBLISH_MAX_MS = 1000;

ServerTable table;
MasterListen listen;
QueryLink probes;
// A signal handler may write this type; volatile makes the loop in run read it again on each turn.
volatile sig_atomic_t stopping = 0;

void onsignal(int)
{
    stopping = 1;
}

int64_t nowms()
{
    // Nanoseconds to whole milliseconds: 2500000 gives 2.
    return clockcounter() / 1000000;
}

void run(const MasterOptions& options)
{
    // Differs from the current count, so the first turn already sees a change to publish.
    uint32_t published = table.changes - 1;
    int64_t publishedat = 0;
    while (!stopping) {
        masterlistenwait(&listen, 20);
        NetEvent event;
        // Waiting events are taken before intakeexpire runs, so an info that has already arrived
        // counts before its link is judged overdue. The timeout goes from seconds to milliseconds:
        // 60 becomes 60000, and the largest option, 3600, still fits 32 bits.
        while (masterlistenservice(&listen, &event))
            intakeevent(&table, &event, nowms(), uint32_t(options.timeout) * 1000);
        int64_t now = nowms();
        intakeexpire(&table, now);
        probeturn(&table, &probes, now);
        // A change 40 ms after the last publication waits until 100 ms have passed, and further
        // changes until then go out with it. An unchanged list waits the full 1000 ms.
        bool due = table.changes != published ? now - publishedat >= PUBLISH_MIN_MS : now - publishedat >= PUBLISH_MAX_MS;
        if (due) {
            published = table.changes;
            publishedat = now;
            webpublish(listingjson(&table));
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    MasterOptions options;
    const char* problem = "";
    OptionsResult parsed = parseoptions(argc, argv, &options, &problem);
    if (parsed == OPTIONS_HELP) {
        fputs(MASTER_USAGE, stdout);
        return 0;
    }
    if (parsed == OPTIONS_BAD) {
        fprintf(stderr, "master: bad argument %s\n%s", problem, MASTER_USAGE);
        return 2;
    }
    if (netstartup() != 0 || masterlistenopen(&listen, options.udp, MASTER_SERVERS_PER_ADDRESS) != 0) {
        fprintf(stderr, "master: cannot listen on UDP port %u\n", unsigned(options.udp));
        return 1;
    }
    if (querylinkopen(&probes) != 0) {
        fprintf(stderr, "master: cannot open a UDP socket for the probes\n");
        masterlistenclose(&listen);
        return 1;
    }
    // Answers the port in use, or 0 on failure. The line printed below shows this value, since
    // options.http may be 0 for any free port.
    uint16_t http = webstart(options.http);
    if (!http) {
        fprintf(stderr, "master: cannot listen on TCP port %u\n", unsigned(options.http));
        masterlistenclose(&listen);
        return 1;
    }
    // Builds the free list and the empty lists, which must stand before run passes the first event
    // to tableadd.
    tablereset(&table);
    signal(SIGINT, onsignal);
    signal(SIGTERM, onsignal);
    printf("master: advertisements on UDP port %u, the list on http://0.0.0.0:%u/ and /servers.json\n",
           unsigned(listen.port), unsigned(http));
    // Output to a pipe or file is held in a buffer, and run does not return until a signal, so
    // without the flush the line could stay unseen.
    fflush(stdout);
    run(options);
    webstop();
    querylinkclose(&probes);
    masterlistenclose(&listen);
    netshutdown();
    return 0;
}
