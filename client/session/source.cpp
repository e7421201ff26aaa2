/*
 * Puts two origins of server messages, a live connection and an array lent by the caller, behind
 * one polling call. sourcepoll clears the result and branches on the source's kind; a message it
 * hands out goes back through sourcedone. The recorded side is a cursor over borrowed memory that
 * moves on only while the next message's time has been reached by the clock sourceplayto sets.
 */
#include "client/session/source.h"

MessageSource sourceconnection(NetHost* host)
{
    MessageSource s{};
    s.kind = SOURCE_CONNECTION;
    s.host = host;
    return s;
}

MessageSource sourcerecorded()
{
    MessageSource s{};
    s.kind = SOURCE_RECORDED;
    return s;
}

void sourcefeed(MessageSource* source, const RecordedMessage* messages, int count)
{
    source->recorded = messages;
    // A null array or a negative count becomes an empty feed, so the source is drained at once and
    // the array is never indexed.
    source->count = messages && count > 0 ? count : 0;
    source->next = 0;
}

void sourceplayto(MessageSource* source, uint32_t timems)
{
    source->playedms = timems;
}

int sourcedrained(const MessageSource& source)
{
    return source.next >= source.count;
}

namespace {

int pollconnection(MessageSource* source, int waitms, SourceMessage* out)
{
    if (!source->host || !source->host->host)
        return SOURCE_QUIET;
    NetEvent& event = out->event;
    while (netservice(source->host, &event, waitms) > 0) {
        if (event.type == NET_EVENT_RECEIVE) {
            out->bytes = event.bytes;
            out->length = event.length;
            return SOURCE_MESSAGE;
        }
        if (event.type == NET_EVENT_DISCONNECT) {
            source->host->peer = nullptr; // ENet has let the peer go already
            out->reason = event.data;
            return SOURCE_LOST;
        }
    }
    return SOURCE_QUIET;
}

int pollrecorded(MessageSource* source, SourceMessage* out)
{
    // The drained test must come first, since it guards the index. With the clock at 500 a message
    // stamped 500 is due and one stamped 501 waits.
    if (sourcedrained(*source) || source->recorded[source->next].timems > source->playedms)
        return SOURCE_QUIET;
    const RecordedMessage& m = source->recorded[source->next++];
    out->bytes = m.bytes;
    out->length = m.length;
    return SOURCE_MESSAGE;
}

} // namespace

int sourcepoll(MessageSource* source, int waitms, SourceMessage* out)
{
    *out = {};
    switch (source->kind) {
    case SOURCE_CONNECTION:
        return pollconnection(source, waitms, out);
    case SOURCE_RECORDED:
        return pollrecorded(source, out);
    default:
        return SOURCE_QUIET;
    }
}

void sourcedone(SourceMessage* message)
{
    if (message->event.type == NET_EVENT_RECEIVE)
        neteventdone(&message->event);
    message->event = {};
}
