// OsInstallerCodes: the installer maker's step codes (twk_TASKSTEPCODE_OSInstallMake)
// and finish codes, shared by the engine and the task layer.
#pragma once

#include <cstdint>

namespace OsInstallerCodes {

// Step codes that travel with every progress value.
inline constexpr int32_t kStepListStart = 0x4005;
inline constexpr int32_t kStepListQuery = 0x4006;
inline constexpr int32_t kStepDownload = 0x4007;
inline constexpr int32_t kStepPkgInstall = 0x4008;
inline constexpr int32_t kStepCreate = 0x4009;

// Finish codes; a failure c reaches the task as the value -c.
inline constexpr int64_t kSuccess = 0x1050000;
inline constexpr int64_t kDownloadFailed = 0x1050001;
inline constexpr int64_t kEraseFailed = 0x1050002;
inline constexpr int64_t kPkgAuthFailed = 0x1050003;
inline constexpr int64_t kCreateFailed = 0x1050004;
inline constexpr int64_t kAppMissing = 0x1050005;
inline constexpr int64_t kTargetTooSmall = 0x1050006;
inline constexpr int64_t kNoProduct = 0x1050007;
inline constexpr int64_t kUserCancel = 0x1050008;
inline constexpr int64_t kNoNetwork = 0x1050009;
inline constexpr int64_t kNfsUnmountFailed = 0x105000A;
inline constexpr int64_t kTargetInternal = 0x105000B;
inline constexpr int64_t kTargetRunningSystem = 0x105000C;
inline constexpr int64_t kTargetReplaced = 0x105000D;  // another medium behind the confirmed disk's node
inline constexpr int64_t kTargetGone = 0x105000E;      // the confirmed disk is no longer attached

// The progress value of a failure code: its negation on the low 32 bits.
inline constexpr int32_t failureValue(int64_t code) {
  return static_cast<int32_t>(0u - static_cast<uint32_t>(code));
}

}  // namespace OsInstallerCodes
