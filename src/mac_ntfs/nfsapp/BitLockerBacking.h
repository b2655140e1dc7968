// The decrypted bytes of an unlocked BitLocker volume as a VolumeBacking:
// reads go through the BitLocker engine's plain view; writes are encrypted
// with the volume's key and written where the plain view reads them from
// (the file system's boot sectors in their relocated place). A write into a
// BitLocker structure is refused.
#pragma once

#include <memory>

#include "Platform/DeviceNodes.h"
#include "mac_ntfs/app/NfsProtocol.h"
#include "FuncLayer/DiskParse/VolumeWindow.h"

// A mount-result code; on 0 `backing` serves the decrypted volume and
// `keepAlive` holds what it lends (the engine and its device).
int32_t openBitLocker(const vc::DeviceWindow& window, const nfsproto::bitlocker_pwd_info& credentials,
                      std::unique_ptr<VolumeBacking>& backing, std::shared_ptr<void>& keepAlive);
