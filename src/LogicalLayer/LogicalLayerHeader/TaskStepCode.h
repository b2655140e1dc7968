// TaskStepCode: the step (stage) codes that engines send with their progress
// reports, one enumeration per multi-step feature (32-bit raw values). The
// interface shows a text for each (MessageInfo).
#pragma once

#include <cstdint>

enum class twk_TASKSTEPCODE_DISKCLONE : int32_t {
  prepare = 0,
  initEnvironment = 1,
  copyData = 2,
  copyVolume = 3,
  initTargetDisk = 4,
};

enum class twk_TASKSTEPCODE_OSClONE : int32_t {
  prepare = 0x3004,
  eraseTarget = 0x3005,
  copyData = 0x3006,
  repairPreboot = 0x3007,
};

enum class twk_TASKSTEPCODE_OSInstallMake : int32_t {
  fetchVersionList = 0x4005,
  querySupportedVersions = 0x4006,
  download = 0x4007,
  releasePackage = 0x4008,
  createInstaller = 0x4009,
};

enum class twk_TASKSTEPCODE_FAT2ExFat : int32_t {
  prepare = 0x1001,
  checkFat = 0x1002,
  createDirectory = 0x1003,
  moveData = 0x1004,
  writeHeader = 0x1005,
};
