// The decrypted bytes of an unlocked BitLocker volume as a VolumeBacking:
// reads go through the BitLocker engine's plain view; writes are encrypted
// with the volume's key and written where the plain view reads them from
// (the file system's boot sectors in their relocated place). A write into a
// BitLocker structure is refused.
#pragma once

#include <memory>

#include "FuncLayer/LibBitLocker/Unlock.h"
#include "Platform/DeviceNodes.h"
#include "mac_ntfs/app/NfsProtocol.h"
#include "FuncLayer/DiskParse/VolumeWindow.h"

// A mount-result code for the BitLocker volume in `window` of the backing
// open as `fd` (taken over); on 0 `backing` serves the decrypted volume and
// `keepAlive` holds what it lends (the engine and its device).
int32_t openBitLocker(int fd, const vc::DeviceWindow& window, const bitlocker::Credential& credential,
                      std::unique_ptr<VolumeBacking>& backing, std::shared_ptr<void>& keepAlive);
