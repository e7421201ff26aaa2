// The client's side of the join: each message decoded, nothing applied.
#include "net/maptransfer.h"

int decodedownloadmessage(const uint8_t* bytes, size_t length, DownloadMessage* out)
{
    // Set first, so an unknown or undecodable message reports DOWNLOAD_OTHER.
    out->part = DOWNLOAD_OTHER;
    switch (messageid(bytes, length)) {
    case MSG_MAPDATA:
        out->row = bytes + 1;
        // Drops a trailing partial group of four: a 14-byte message has 13 bytes after its id, so
        // rowbytes is 12. row points into the caller's buffer, which must outlive it.
        out->rowbytes = (length - 1) / 4 * 4;
        out->part = DOWNLOAD_ROW;
        break;
    case MSG_PLAYERSETUP:
        // Two messages share this id; a length of 2 selects the weapon change.
        if (length == 2) {
            if (decodeweaponchange(bytes, length, &out->weapon))
                out->part = DOWNLOAD_WEAPON;
        } else if (decodeplayerrecord(bytes, length, &out->record)) {
            out->part = DOWNLOAD_RECORD;
        }
        break;
    case MSG_GAMESTATE: // also MSG_PLAYERLEFT, told apart by bit 4
        if (bytes[0] & 16) {
            if (decodeplayerleft(bytes, length, &out->left))
                out->part = DOWNLOAD_LEFT;
        } else if (decodegamestate(bytes, length, &out->state)) {
            out->part = DOWNLOAD_STATE;
        }
        break;
    default:
        break;
    }
    return out->part;
}
