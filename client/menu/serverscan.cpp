// The fetch, the requests and their answers, stepped by the browser's frames.
#include "client/menu/serverscan.h"

#include <cstdio>

#include "client/menu/masterreply.h"
#include "platform/clock.h"

namespace {

// A row's requests this round: 1 and 2 sent, ANSWERED once its answer came.
constexpr int ANSWERED = 3;

// Takes a finished fetch into the list; 1 when the rows changed.
int takefetch(ServerScan* scan)
{
    int state = masterfetchpoll(&scan->fetch);
    if (scan->stage != SCAN_FETCHING || (state != FETCH_DONE && state != FETCH_FAILED))
        return 0;
    if (state == FETCH_FAILED) {
        snprintf(scan->problem, sizeof scan->problem, "%s", scan->fetch.problem);
        scan->stage = SCAN_NO_MASTER;
        return 1;
    }
    const std::string& body = scan->fetch.body;
    MasterReplyStatus status = decodemasterreply(body.data(), body.size(), &scan->fresh, &scan->skipped);
    if (status != MASTER_REPLY_OK) {
        snprintf(scan->problem, sizeof scan->problem, "The master server at %.100s:%d failed: %s",
                 scan->fetch.host.c_str(), scan->fetch.port, masterreplyproblem(status));
        scan->stage = SCAN_NO_MASTER;
        return 1;
    }
    serverlistkeep(&scan->fresh, scan->list);
    scan->list = scan->fresh;
    scan->answered = 0;
    scan->stage = SCAN_LISTED;
    return 1;
}

// The first request of each row, a repeat of one unanswered for a while,
// silence after the repeat; 1 when a row fell silent.
int sendrequests(ServerScan* scan)
{
    uint32_t now = millisecondcounter();
    int sent = 0, changed = 0;
    for (int i = 0; i < scan->list.count && sent < SCAN_SENDS_PER_STEP; i++) {
        ServerRow& r = scan->list.rows[i];
        bool waited = int(now - r.asked) >= SCAN_REPEAT_MS;
        if (r.asks == 2 && waited && r.state != ROW_SILENT) {
            r.state = ROW_SILENT;
            changed = 1;
        }
        if (r.asks == 0 || (r.asks == 1 && waited)) {
            if (querysend(&scan->link, r.address, r.port) != 0)
                break; // the socket is full: the rest in the next step
            r.asks++;
            r.asked = now;
            sent++;
        }
    }
    return changed;
}

} // namespace

int serverscanopen(ServerScan* scan, const char* host, int port)
{
    serverlistclear(&scan->list);
    scan->answered = 0;
    scan->skipped = 0;
    scan->problem[0] = 0;
    if (querylinkopen(&scan->link) != 0)
        return -1;
    scan->stage = SCAN_FETCHING;
    masterfetchstart(&scan->fetch, host, port);
    return 0;
}

void serverscanrefresh(ServerScan* scan)
{
    if (scan->stage == SCAN_FETCHING)
        return; // the fetch under way brings the newest list
    scan->stage = SCAN_FETCHING;
    scan->problem[0] = 0;
    std::string host = scan->fetch.host;
    masterfetchstart(&scan->fetch, host.c_str(), scan->fetch.port);
}

int serverscanstep(ServerScan* scan, int waitms)
{
    int changed = takefetch(scan);
    changed |= sendrequests(scan);
    uint32_t start = millisecondcounter();
    QueryResult result;
    for (;;) {
        int left = waitms - int(millisecondcounter() - start);
        if (queryreceive(&scan->link, left > 0 ? left : 0, &result) != 1)
            break;
        int i = serverlistfind(&scan->list, result.address, result.port);
        if (i < 0 || scan->list.rows[i].asks == 0 || scan->list.rows[i].asks == ANSWERED)
            continue; // not asked this round, or a repeat's second answer
        serverlistanswer(&scan->list, result);
        scan->list.rows[i].asks = ANSWERED;
        scan->answered++;
        changed = 1;
    }
    if (changed)
        serverlistresort(&scan->list);
    return changed;
}

void serverscanclose(ServerScan* scan)
{
    masterfetchstop(&scan->fetch);
    querylinkclose(&scan->link);
}
