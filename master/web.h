#pragma once
// The master's HTTP side: GET /servers.json (the list as the master loop last
// published it) and GET / (the page that shows it live). Requests are
// answered on the library's own threads; they only read the published text.
#include <cstdint>
#include <string>

// Listens on port (0: any free port) of all local addresses and starts
// answering. The port listened on, or 0 when it cannot listen.
uint16_t webstart(uint16_t port);
// Replaces the list that /servers.json answers with.
void webpublish(std::string json);
void webstop();
