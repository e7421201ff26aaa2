#pragma once
// The browser's network work: the master's list fetched off the frame
// thread, then every listed server asked with the server query from one
// socket, all at once, and their answers taken into the list as they come.
// Nothing here blocks longer than the wait it is given.
#include "client/menu/masterfetch.h"
#include "client/menu/serverlist.h"
#include "net/queryclient.h"

// Requests sent in one step at most (the rest follow in the next steps), so
// that the socket's send buffer never overflows.
constexpr int SCAN_SENDS_PER_STEP = 64;
// A request unanswered this long is sent once more; a second one this long
// makes the row silent.
constexpr int SCAN_REPEAT_MS = 1000;

enum ScanStage { SCAN_FETCHING, SCAN_LISTED, SCAN_NO_MASTER };

struct ServerScan {
    MasterFetch fetch;
    QueryLink link{-1};
    ServerList list;
    ServerList fresh; // the list being read from the master's reply
    int stage;        // ScanStage
    int skipped;      // entries of the master's reply left out
    int answered;     // rows that answered since the last refresh
    char problem[200]; // SCAN_NO_MASTER: why
};

// Opens the query socket and fetches the list from the master at host:port.
// -1 when no socket can be made.
int serverscanopen(ServerScan* scan, const char* host, int port);
// Fetches the list again (unless a fetch is under way); the rows keep what
// they learnt until the new answers arrive.
void serverscanrefresh(ServerScan* scan);
// One step: the fetched list taken in when it has arrived, the requests due
// sent, and answers taken for up to waitms (at least one look). 1 when the
// rows changed.
int serverscanstep(ServerScan* scan, int waitms);
void serverscanclose(ServerScan* scan);
