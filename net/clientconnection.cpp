// The client's end of the game connection.
#include "net/connection.h"

int connecttoserver(NetHost* client, uint32_t address, uint32_t connectdata, uint16_t port)
{
    if (nethostcreate(client, nullptr, 1) != 0)
        return 1;
    client->peer = netconnect(client, address, port, connectdata);
    NetEvent event;
    // The wait is a single netservice call, so its first event decides: anything but a connect, or
    // none within NET_WAIT_MS, destroys the host again.
    if (client->peer && netservice(client, &event, NET_WAIT_MS) > 0 && event.type == NET_EVENT_CONNECT)
        return 0;
    nethostdestroy(client);
    return 1;
}

void disconnectfromserver(NetHost* client)
{
    netclose(client);
}
