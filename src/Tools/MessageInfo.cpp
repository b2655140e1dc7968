/*
 * Turns numeric error and step codes into English text by scanning small constant tables. Each
 * public error method passes its own rows to lookUp, which drops the sign, tries the two codes
 * common to all features and then goes through the rows. Each step method passes its rows to step,
 * which compares the value as it stands. A code is found only through a method whose table holds
 * it, so the caller must pick the method that fits the task that failed. Calls need no particular
 * order.
 */
#include "Tools/MessageInfo.h"

#include <initializer_list>
#include <utility>

namespace {

using Row = std::pair<int64_t, const char*>;

constexpr int64_t kTaskClash = 0x01090001;  // a disk that a running task uses; in every error table
constexpr const char* kTaskClashText = "Task clash";
constexpr int64_t kNotCurrentTask = 0x01090003;  // another task was made before this one started
constexpr const char* kNotCurrentTaskText = "Another task was started meanwhile. Please try again";
constexpr const char* kUnknown = "Unknown";

// |errInfo| as an unsigned 64-bit value, so the most negative input has one too.
uint64_t magnitude(int64_t v) { return v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v); }

// Worked example: -0x01040003 becomes 0x01040003, is neither of the common codes, and meets the
// third row of the macOS clone table, giving "No target disk found". The rows live only until the
// caller's return statement ends, so they must not be kept; the returned text is a copy.
QString lookUp(int64_t errInfo, std::initializer_list<Row> rows) {
  uint64_t code = magnitude(errInfo);
  // The two common codes are tested before the rows, so the tables need not list them, and a row
  // that used either code would never be reached.
  if (code == uint64_t(kTaskClash)) return QString::fromLatin1(kTaskClashText);
  if (code == uint64_t(kNotCurrentTask)) return QString::fromLatin1(kNotCurrentTaskText);
  for (const Row& row : rows) {
    // Rows must be written as positive codes: the cast turns a negative one such as -0x01040001
    // into a number above 2^63, which no magnitude reaches. The texts are read as Latin-1, so a
    // character outside ASCII, stored as UTF-8, would come out garbled. If a code stood in two
    // rows, the first would win.
    if (code == uint64_t(row.first)) return QString::fromLatin1(row.second);
  }
  return QString::fromLatin1(kUnknown);
}

// One template serves the four step code types, which is why the value is cast to a plain 32-bit
// number before comparing. Unlike in lookUp, the sign counts: a negated step code matches no row
// here.
template <class Step>
QString step(Step s, std::initializer_list<std::pair<int32_t, const char*>> rows) {
  for (const auto& row : rows) {
    if (static_cast<int32_t>(s) == row.first) return QString::fromLatin1(row.second);
  }
  return QString::fromLatin1(kUnknown);
}

}  // namespace

// Reasons are numbered per feature, so equal events have different codes: a cancel by the user is
// 0x0104000B here, 0x01050008 in the installer table and 0x01010008 in the conversion table. A
// test for cancelling must use the feature's own code.
QString MessageInfo::getOSCloneErrorInfoDetailMessage(int64_t errInfo) {
  return lookUp(errInfo, {
      {0x01040001, "No macOS installed on this disk"},
      {0x01040002, "No source disk found"},
      {0x01040003, "No target disk found"},
      {0x01040004, "Not enough space on the target disk"},
      {0x01040005, "Failed to erase the target disk"},
      {0x01040006, "Authorization failed"},
      {0x01040007, "Failed to restore ASR"},
      {0x01040008, "Failed to find the preboot volume"},
      {0x01040009, "Failed to mount the preboot volume"},
      {0x0104000A, "Failed to repair the preboot volume"},
      {0x0104000B, "User canceled"},
      {0x0104000C, "USB device is not stable"},
      {0x0104000D, "Not supported during nfs running on Destination disk"},
  });
}

// Rows 0x01000012 and 0x01000014 come back with [%@] still in the text, since the lookup knows
// only the code and not the folder or file concerned. Rows 0x01000012 to 0x01000016 all concern
// the EFI partition, and each offers sector by sector cloning as a way out.
QString MessageInfo::getDiskCloneErrorInfoDetailMessage(int64_t errInfo) {
  return lookUp(errInfo, {
      {0x01000001, "This source disk is not supported"},
      {0x01000002, "This target disk is not supported"},
      {0x01000003, "It does not support the macOS-installed drive"},
      {0x01000004, "The source disk does not exist or is occupied by other applications"},
      {0x01000005, "The target disk does not exist or is occupied by other applications"},
      {0x01000006, "Not enough space on the target disk"},
      {0x01000007, "The sector size is inconsistent"},
      {0x01000008, "Operation out of bounds"},
      {0x01000009, "Data read error"},
      {0x0100000A, "Data write error"},
      {0x0100000B, "Task interrupted"},
      {0x0100000C, "Not support macOS partition"},
      {0x0100000D, "The target disk cannot be a currently working system disk"},
      {0x0100000E, "Failed to create the partition map"},
      {0x0100000F, "Asr copy error, You can select sector by sector to clone again"},
      {0x01000010, "Not supported during nfs running on source disk"},
      {0x01000011, "Not supported during nfs running on Destination disk"},
      {0x01000012, "The folder [%@] of the EFI partition is longer than FAT allows (65,536 entries). Make it anew with fewer files, or select sector by sector to clone again"},
      {0x01000013, "The volume of the EFI partition claims more sectors than its partition holds. Repair the EFI volume with chkdsk or fsck, or select sector by sector to clone again"},
      {0x01000014, "The EFI partition is damaged: the cluster chain of [%@] is broken. Repair the EFI volume with chkdsk or fsck, or select sector by sector to clone again"},
      {0x01000015, "The EFI partition holds no FAT16 or FAT32 volume that can be copied file by file. Select sector by sector to clone again"},
      {0x01000016, "The files of the EFI partition need more room than the target's EFI partition offers. Remove files from the EFI partition, or select sector by sector to clone again"},
  });
}

// The text of 0x0105000D tells the user that nothing was written, so that code fits only a failure
// found before the first write. 0x0105000E is the separate case of a disk that is gone altogether.
QString MessageInfo::getOSInstallerErrorInfoDetailMessage(int64_t errInfo) {
  return lookUp(errInfo, {
      {0x01050001, "Failed to download the macOS package"},
      {0x01050002, "Failed to erase the target disk"},
      {0x01050003, "Failed to install the macOS package"},
      {0x01050004, "Failed to create the bootable disk"},
      {0x01050005, "Cannot find the macOS application"},
      {0x01050006, "Not enough space on the target disk"},
      {0x01050007, "This macOS is not supported"},
      {0x01050008, "User canceled"},
      {0x01050009, "Failed to download macOS online probably because the network is offline"},
      {0x0105000A, "Unmount nfs failed, because nfs is running on the target disk and the disk is busy"},
      {0x0105000B, "The target disk must be an external disk"},
      {0x0105000C, "The target disk cannot be a currently working system disk"},
      {0x0105000D, "The disk you confirmed was replaced by another disk. Nothing was written. Please choose the disk again."},
      {0x0105000E, "The chosen disk is no longer attached"},
  });
}

// Not every code here means that the volume is still FAT32: 0x01010014 and 0x01010015 tell of a
// conversion that was done and a later step that failed, whereas 0x01010016 says that nothing was
// converted. The rows begin at 0x01010002, so 0x01010001 gives "Unknown".
QString MessageInfo::getFat2ExFatErrorInfoDetailMessage(int64_t errInfo) {
  return lookUp(errInfo, {
      {0x01010002, "Not enough space on the partition"},
      {0x01010003, "Failed to open the disk"},
      {0x01010004, "Failed to read the data from disk"},
      {0x01010005, "Failed to write the data to disk"},
      {0x01010006, "Partition table error"},
      {0x01010007, "Partition index error"},
      {0x01010008, "Operation was cancelled by the use"},
      {0x01010009, "Invalid file system"},
      {0x0101000A, "Encrypted files are not support"},
      {0x0101000B, "The disk is too small for file system"},
      {0x0101000C, "Out of memory"},
      {0x0101000D, "Unknown error"},
      {0x0101000E, "Files with the same uppercase names are not supported"},
      {0x0101000F, "The disk type is not support"},
      {0x01010010, "Failed to unmount the partition"},
      {0x01010011, "Unsupported partition map"},
      {0x01010012, "File system check error"},
      {0x01010013, "Please try again after disabling the write capability of NTFS volume [xxx] on disk"},
      {0x01010014, "The conversion is done, but the volume could not be mounted again. Please mount it again to use it."},
      {0x01010015, "The volume is ExFAT now, but its partition type could not be changed and still says FAT32."},
      {0x01010016, "Nothing was converted: this disk holds a partition table, and the FAT32 boot sector in its first sector is left from a volume it held before. Convert one of its partitions instead."},
  });
}

// This table mixes three feature bytes. 0x01090002 lies between the two common codes but is not
// one of them, so only this method knows it. The four 0x0107 rows repeat texts of the disk
// management table word for word; a change to one belongs in both. Other 0x0107 codes, such as
// 0x01070002, give "Unknown" here.
QString MessageInfo::getBitLockerErrorInfoDetailMessage(int64_t errInfo) {
  return lookUp(errInfo, {
      {0x01030001, "Protector is not supported"},
      {0x01030002, "Incorrect password"},
      {0x01030003, "Incorrect recovery key"},
      {0x01030004, "BitLocker turn-off operation aborted"},
      {0x01030005, "Failed to open the volume"},
      {0x01030006, "The volume does not exist"},
      {0x01090002, "The BitLocker task could not be started"},
      // BitLocker volumes are mounted through the NTFS bridge, whose codes these are.
      {0x0107000B, "The target disk filesytem is not ntfs"},
      {0x0107000F, "Unmount nfs unknown error"},
      {0x01070010, "Partition not found"},
      {0x01070011, "Mount point is in use"},
  });
}

// A text does not identify its code: 0x01070006 and 0x01070011 both read "Mount point is in use".
// Code that must tell such cases apart has to compare the number, not the message.
QString MessageInfo::getDiskManErrorInfoDetailMessage(int64_t errInfo) {
  return lookUp(errInfo, {
      {0x01070001, "None of the disk's volume has mount point path"},
      {0x01070002, "Resource busy, the disk is in use"},
      {0x01070003, "Mount nfs unknown error"},
      {0x01070004, "Mount nfs invalid password"},
      {0x01070005, "The partion alreay be mounted"},
      {0x01070006, "Mount point is in use"},
      {0x01070007, "The nfs service can not be found"},
      {0x01070008, "The partition can not be found"},
      {0x01070009, "NFS app has no run permission"},
      {0x0107000A, "Create exports file failed"},
      {0x0107000B, "The target disk filesytem is not ntfs"},
      {0x0107000C, "The target partition is occupied by other driver"},
      {0x0107000D, "The Partition ocupied by other app"},
      {0x0107000E, "Permission denied"},
      {0x0107000F, "Unmount nfs unknown error"},
      {0x01070010, "Partition not found"},
      {0x01070011, "Mount point is in use"},
      {0x01070012, "Umount wait callback"},
      {0x01070013, "OS system mount volume failed"},
      {0x01070014, "OS system unmount volume failed"},
      {0x01070015, "OS system rename volume failed"},
      {0x01070016, "OS system erase volume failed"},
      {0x01070017, "Only Latin characters are supported"},
      {0x01070018, "The volume could not be opened"},
      {0x01070019, "The volume could not be opened: xdg-open was not found"},
  });
}

// The last row is a reported reason with the text "Unknown error", whereas plain "Unknown" means
// that the table had no match.
QString MessageInfo::getSpeedTestErrorInfoDetailMessage(int64_t errInfo) {
  return lookUp(errInfo, {
      {0x01060001, "Sequence read error"},
      {0x01060002, "Random read error"},
      {0x01060003, "Sequence write error"},
      {0x01060004, "Random write error"},
      {0x01060005, "Disk is encrypted, unlock disk failed"},
      {0x01060006, "Unknown error"},
  });
}

// With one row of its own, this method knows three codes in all: 0x01080001 and the two common
// ones.
QString MessageInfo::getSpaceAnalyzeErrorInfoDetailMessage(int64_t errInfo) {
  return lookUp(errInfo, {{0x01080001, "Task interrupt"}});
}

// These steps count from 0, so a zero value is a real step and gives the preparing text. In the
// other three step tables zero matches nothing.
QString MessageInfo::getDiskCloneStepDetailMessage(twk_TASKSTEPCODE_DISKCLONE stepInfo) {
  return step(stepInfo, {
      {0, "Preparing to clone the disk..."},
      {1, "Initializing the task environment..."},
      {2, "Copying the data..."},
      {3, "Copying the volume..."},
      {4, "Initializing the target disk..."},
  });
}

// The rows run from 0x3004 to 0x3007; a value just outside, such as 0x3003, gives "Unknown" and
// not the nearest step.
QString MessageInfo::getOSCloneStepDetailMessage(twk_TASKSTEPCODE_OSClONE stepInfo) {
  return step(stepInfo, {
      {0x3004, "Preparing to clone macOS..."},
      {0x3005, "Erasing the target disk..."},
      {0x3006, "Copying the data..."},
      {0x3007, "Repairing the preboot volume..."},
  });
}

// The rows run from 0x4005 to 0x4009. A new step needs a row here, or its text is "Unknown" while
// the step runs.
QString MessageInfo::getOSInstallerStepDetailMessage(twk_TASKSTEPCODE_OSInstallMake stepInfo) {
  return step(stepInfo, {
      {0x4005, "Getting the macOS version list from mac service..."},
      {0x4006, "Querying the list of supported macOS versions..."},
      {0x4007, "Downloading the selected macOS..."},
      {0x4008, "Releasing the pkg package..."},
      {0x4009, "Creating the installer..."},
  });
}

// These are step codes, 0x1001 to 0x1005, and not the 0x0101 error codes of the same conversion;
// the two sets go through different methods.
QString MessageInfo::getFat2ExFatStepDetailMessage(twk_TASKSTEPCODE_FAT2ExFat stepInfo) {
  return step(stepInfo, {
      {0x1001, "Preparing to convert..."},
      {0x1002, "Checking for the consistency of the FAT..."},
      {0x1003, "Creating a new directory in the ExFAT file system..."},
      {0x1004, "Moving the data from the original location to the new ExFAT directory..."},
      {0x1005, "Generating a new header for the ExFAT file system..."},
  });
}
