#pragma once
// Which drives have a Windows Recycle Bin. On a drive without one (a network share, a USB stick,
// a CD, a RAM disk) the shell's "move to the Recycle Bin" deletes the file for good and still
// reports success, so such a file is never handed to it.

#include <string>

namespace velmora {

// The kinds of drive that GetDriveTypeW tells apart.
enum class DriveKind { fixed, removable, remote, optical, ram_disk, unknown };

// Why a file on a drive of this kind is not moved to the Recycle Bin, or empty when it can be.
std::string recycle_bin_refusal(DriveKind kind);

}  // namespace velmora
