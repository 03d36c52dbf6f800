/*
 * Maps a drive kind to the reason shown when a file there is not sent to the Recycle Bin; only a
 * fixed drive gets the empty text that allows the move.
 */
#include "cleaner/recycle_bin_volume.h"

namespace velmora {

std::string recycle_bin_refusal(DriveKind kind) {
    switch (kind) {
        case DriveKind::fixed:
            return {};
        case DriveKind::removable:
            return "a removable drive has no Recycle Bin";
        case DriveKind::remote:
            return "a network drive has no Recycle Bin";
        case DriveKind::optical:
            return "a CD or DVD drive has no Recycle Bin";
        case DriveKind::ram_disk:
            return "a RAM disk has no Recycle Bin";
        // Falls through to the last return, which also answers any value outside the named kinds.
        case DriveKind::unknown:
            break;
    }
    return "the drive's kind is unknown, so it may have no Recycle Bin";
}

}  // namespace velmora
