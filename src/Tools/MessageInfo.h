// MessageInfo: the English text of every task error code and step code.
// Screens pass the text through localize; usage reports send it as it is.
//
// An error code is 0x01, a feature byte and a 16-bit reason. The error tables
// take the code with either sign (a failing task reports it negated) and
// compare its absolute value as a whole 64-bit number: nothing is masked, so
// a value with bits above bit 31 set, or a negated code passed as its
// unsigned 32-bit reading (0xFEF8FFED), matches nothing. No match, the
// success values and codes of other features give "Unknown" (a text other
// than the "Unknown error" of two rows).
//
// Threads: any thread; nothing is stored.
#pragma once

#include <QString>

#include <cstdint>

#include "LogicalLayer/LogicalLayerHeader/TaskStepCode.h"

class MessageInfo {
 public:
  static QString getOSCloneErrorInfoDetailMessage(int64_t errInfo);
  static QString getDiskCloneErrorInfoDetailMessage(int64_t errInfo);
  static QString getOSCloneStepDetailMessage(twk_TASKSTEPCODE_OSClONE stepInfo);
  static QString getDiskCloneStepDetailMessage(twk_TASKSTEPCODE_DISKCLONE stepInfo);
  static QString getOSInstallerErrorInfoDetailMessage(int64_t errInfo);
  static QString getOSInstallerStepDetailMessage(twk_TASKSTEPCODE_OSInstallMake stepInfo);
  static QString getFat2ExFatStepDetailMessage(twk_TASKSTEPCODE_FAT2ExFat stepInfo);
  static QString getFat2ExFatErrorInfoDetailMessage(int64_t errInfo);
  static QString getBitLockerErrorInfoDetailMessage(int64_t errInfo);
  static QString getDiskManErrorInfoDetailMessage(int64_t errInfo);
  static QString getSpeedTestErrorInfoDetailMessage(int64_t errInfo);
  static QString getSpaceAnalyzeErrorInfoDetailMessage(int64_t errInfo);
};
