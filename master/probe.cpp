// Probing listed servers' game ports.
#include "master/probe.h"

void probeturn(ServerTable* table, QueryLink* link, int64_t nowms)
{
    for (int n = 0; n < PROBES_PER_TURN; n++) {
        // tableprobed moves the slot to the end with a later due time, so the next pass finds
        // another one.
        int slot = tableprobedue(table, nowms);
        if (slot < 0)
            break;
        const ServerEntry& e = table->entries[slot];
        querysend(link, e.address, e.info.port);
        tableprobed(table, slot, nowms, PROBE_INTERVAL_MS);
    }
    QueryResult result;
    for (int n = 0; n < PROBES_PER_TURN && queryreceive(link, 0, &result) == 1; n++) {
        // The answer is matched by address and port; if that server has left the list meanwhile,
        // it is dropped.
        int slot = tablefind(table, result.address, result.port);
        if (slot >= 0)
            tableanswered(table, slot, result.answer.mapname, result.answer.score, result.answer.spectators,
                          result.answer.spectatorlimit);
    }
}
