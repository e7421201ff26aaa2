// The client's end of the game connection.
#include "net/connection.h"

int connecttoserver(NetHost* client, uint32_t address, uint32_t release, uint16_t port)
{
    if (nethostcreate(client, nullptr, 1) != 0)
        return 1;
    ENetAddress server;
    server.host = address;
    server.port = port;
    client->peer = enet_host_connect(client->host, &server, 1, release);
    ENetEvent event;
    if (client->peer && enet_host_service(client->host, &event, NET_WAIT_MS) > 0 &&
        event.type == ENET_EVENT_TYPE_CONNECT)
        return 0;
    nethostdestroy(client);
    return 1;
}

void disconnectfromserver(NetHost* client)
{
    netclose(client);
}
