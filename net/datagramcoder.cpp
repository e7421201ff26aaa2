/*
 * Gives a host ENet's own range coder behind a size check on the sending side; decoding goes
 * straight to ENet's function.
 */
#include "net/datagramcoder.h"

#include <enet/enet.h>

namespace {

// inlimit is the datagram's length after ENet's header; 0 tells ENet to send
// it uncompressed.
size_t ENET_CALLBACK compresssmall(void* coder, const ENetBuffer* in, size_t count, size_t inlimit,
                                   enet_uint8* out, size_t outlimit)
{
    if (inlimit > NET_COMPRESS_MAX_BYTES)
        return 0;
    return enet_range_coder_compress(coder, in, count, inlimit, out, outlimit);
}

} // namespace

int nethostcompress(ENetHost* host)
{
    ENetCompressor compressor;
    compressor.context = enet_range_coder_create();
    if (!compressor.context)
        return -1;
    compressor.compress = compresssmall;
    compressor.decompress = enet_range_coder_decompress;
    compressor.destroy = enet_range_coder_destroy;
    // ENet copies the struct, so the local may go, and the host frees the context later through
    // destroy.
    enet_host_compress(host, &compressor);
    return 0;
}
