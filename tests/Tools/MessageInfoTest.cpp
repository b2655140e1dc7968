/*
 * Checks the functions that turn numeric error codes and step codes into English messages. The
 * expected error rows are kept in one list, each table paired with its lookup function, and
 * several tests walk that list: one for the known codes, one for codes without a row, one for the
 * presence of each text in the strings table. Step codes have a test of their own, since each step
 * function takes a different enum type. A new error row must be added to the list here and to
 * en.json.
 */
#include "Tools/MessageInfo.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

#include <gtest/gtest.h>

namespace {

using Table = std::function<QString(int64_t)>;

// One expected error row. The code is 64 bits wide like the parameter of the lookup functions, so
// it can be negated and passed on without narrowing.
struct Row {
  int64_t code;
  const char* text;
};

// Every row of every error table, written out apart from the code under test.
const std::vector<std::pair<const char*, std::pair<Table, std::vector<Row>>>>& errorTables() {
  // Built once, on the first call, and kept until the program ends, so the returned reference
  // stays valid for all tests. The label in front of each table only names it in failure output.
  // The upper half of a code selects the feature and the lower 16 bits the reason: 0x01040006 is
  // reason 6 of the system clone. The BitLocker table also holds codes from 0x0107 and 0x0109.
  static const std::vector<std::pair<const char*, std::pair<Table, std::vector<Row>>>> tables = {
      {"system clone",
       {MessageInfo::getOSCloneErrorInfoDetailMessage,
        {{0x01040001, "No macOS installed on this disk"}, {0x01040002, "No source disk found"},
         {0x01040003, "No target disk found"}, {0x01040004, "Not enough space on the target disk"},
         {0x01040005, "Failed to erase the target disk"}, {0x01040006, "Authorization failed"},
         {0x01040007, "Failed to restore ASR"}, {0x01040008, "Failed to find the preboot volume"},
         {0x01040009, "Failed to mount the preboot volume"}, {0x0104000A, "Failed to repair the preboot volume"},
         {0x0104000B, "User canceled"}, {0x0104000C, "USB device is not stable"},
         {0x0104000D, "Not supported during nfs running on Destination disk"}}}},
      {"disk clone",
       {MessageInfo::getDiskCloneErrorInfoDetailMessage,
        {{0x01000001, "This source disk is not supported"}, {0x01000002, "This target disk is not supported"},
         {0x01000003, "It does not support the macOS-installed drive"},
         {0x01000004, "The source disk does not exist or is occupied by other applications"},
         {0x01000005, "The target disk does not exist or is occupied by other applications"},
         {0x01000006, "Not enough space on the target disk"}, {0x01000007, "The sector size is inconsistent"},
         {0x01000008, "Operation out of bounds"}, {0x01000009, "Data read error"}, {0x0100000A, "Data write error"},
         {0x0100000B, "Task interrupted"}, {0x0100000C, "Not support macOS partition"},
         {0x0100000D, "The target disk cannot be a currently working system disk"},
         {0x0100000E, "Failed to create the partition map"},
         {0x0100000F, "Asr copy error, You can select sector by sector to clone again"},
         {0x01000010, "Not supported during nfs running on source disk"},
         {0x01000011, "Not supported during nfs running on Destination disk"}}}},
      {"installer maker",
       {MessageInfo::getOSInstallerErrorInfoDetailMessage,
        {{0x01050001, "Failed to download the macOS package"}, {0x01050002, "Failed to erase the target disk"},
         {0x01050003, "Failed to install the macOS package"}, {0x01050004, "Failed to create the bootable disk"},
         {0x01050005, "Cannot find the macOS application"}, {0x01050006, "Not enough space on the target disk"},
         {0x01050007, "This macOS is not supported"}, {0x01050008, "User canceled"},
         {0x01050009, "Failed to download macOS online probably because the network is offline"},
         {0x0105000A, "Unmount nfs failed, because nfs is running on the target disk and the disk is busy"}}}},
      {"FAT to exFAT",
       {MessageInfo::getFat2ExFatErrorInfoDetailMessage,
        {{0x01010002, "Not enough space on the partition"}, {0x01010003, "Failed to open the disk"},
         {0x01010004, "Failed to read the data from disk"}, {0x01010005, "Failed to write the data to disk"},
         {0x01010006, "Partition table error"}, {0x01010007, "Partition index error"},
         {0x01010008, "Operation was cancelled by the use"}, {0x01010009, "Invalid file system"},
         {0x0101000A, "Encrypted files are not support"}, {0x0101000B, "The disk is too small for file system"},
         {0x0101000C, "Out of memory"}, {0x0101000D, "Unknown error"},
         {0x0101000E, "Files with the same uppercase names are not supported"},
         {0x0101000F, "The disk type is not support"}, {0x01010010, "Failed to unmount the partition"},
         {0x01010011, "Unsupported partition map"}, {0x01010012, "File system check error"},
         {0x01010013, "Please try again after disabling the write capability of NTFS volume [xxx] on disk"},
         {0x01010014,
          "The conversion is done, but the volume could not be mounted again. Please mount it again to use it."},
         {0x01010015, "The volume is ExFAT now, but its partition type could not be changed and still says FAT32."},
         {0x01010016,
          "Nothing was converted: this disk holds a partition table, and the FAT32 boot sector in its first sector "
          "is left from a volume it held before. Convert one of its partitions instead."}}}},
      {"BitLocker",
       {MessageInfo::getBitLockerErrorInfoDetailMessage,
        {{0x01030001, "Protector is not supported"}, {0x01030002, "Incorrect password"},
         {0x01030003, "Incorrect recovery key"}, {0x01030004, "BitLocker turn-off operation aborted"},
         {0x01030005, "Failed to open the volume"}, {0x01030006, "The volume does not exist"},
         {0x01090002, "The BitLocker task could not be started"},
         {0x0107000B, "The target disk filesytem is not ntfs"}, {0x0107000F, "Unmount nfs unknown error"},
         {0x01070010, "Partition not found"}, {0x01070011, "Mount point is in use"}}}},
      {"disk operations",
       {MessageInfo::getDiskManErrorInfoDetailMessage,
        {{0x01070001, "None of the disk's volume has mount point path"},
         {0x01070002, "Resource busy, the disk is in use"}, {0x01070003, "Mount nfs unknown error"},
         {0x01070004, "Mount nfs invalid password"}, {0x01070005, "The partion alreay be mounted"},
         {0x01070006, "Mount point is in use"}, {0x01070007, "The nfs service can not be found"},
         {0x01070008, "The partition can not be found"}, {0x01070009, "NFS app has no run permission"},
         {0x0107000A, "Create exports file failed"}, {0x0107000B, "The target disk filesytem is not ntfs"},
         {0x0107000C, "The target partition is occupied by other driver"},
         {0x0107000D, "The Partition ocupied by other app"}, {0x0107000E, "Permission denied"},
         {0x0107000F, "Unmount nfs unknown error"}, {0x01070010, "Partition not found"},
         {0x01070011, "Mount point is in use"}, {0x01070012, "Umount wait callback"},
         {0x01070013, "OS system mount volume failed"}, {0x01070014, "OS system unmount volume failed"},
         {0x01070015, "OS system rename volume failed"}, {0x01070016, "OS system erase volume failed"},
         {0x01070017, "Only Latin characters are supported"}}}},
      {"speed test",
       {MessageInfo::getSpeedTestErrorInfoDetailMessage,
        {{0x01060001, "Sequence read error"}, {0x01060002, "Random read error"},
         {0x01060003, "Sequence write error"}, {0x01060004, "Random write error"},
         {0x01060005, "Disk is encrypted, unlock disk failed"}, {0x01060006, "Unknown error"}}}},
      {"space analysis", {MessageInfo::getSpaceAnalyzeErrorInfoDetailMessage, {{0x01080001, "Task interrupt"}}}},
  };
  return tables;
}

// The sign of a code carries no meaning: 0x01040001 and its negative must give the same text.
TEST(MessageInfo, EveryErrorCodeGivesItsTextWithEitherSign) {
  for (const auto& [name, table] : errorTables()) {
    // Adds the table's label to every failure in this pass; otherwise a failing lookup would not
    // show which function was asked.
    SCOPED_TRACE(name);
    const auto& [lookUp, rows] = table;
    for (const Row& row : rows) {
      EXPECT_EQ(lookUp(row.code).toStdString(), row.text) << std::hex << row.code;
      EXPECT_EQ(lookUp(-row.code).toStdString(), row.text) << "-" << std::hex << row.code;
    }
    // Task clash belongs to no single feature, so every lookup function must answer it although it
    // is missing from the rows above. It is checked here once per table, again with both signs.
    EXPECT_EQ(lookUp(0x01090001), "Task clash");
    EXPECT_EQ(lookUp(-0x01090001), "Task clash");
  }
}

// The fallback must be the same in every table, so each code in this list has to be missing from
// all of them. Before adding a row to a table, check that its code is not listed here.
TEST(MessageInfo, CodesWithoutARowGiveUnknown) {
  for (const auto& [name, table] : errorTables()) {
    SCOPED_TRACE(name);
    const Table& lookUp = table.first;
    // 0 and 1 have no feature part, 0x01020001 and 0x010A0001 have one that no table uses.
    // 0x01050000 and 0x01060000 are reason 0 of real features, and 0x0100FFFF lies far past the
    // last disk clone reason. INT64_MIN is the hard one: its positive counterpart does not fit
    // into int64_t, so a lookup that drops the sign by plain negation would overflow.
    for (int64_t code : {int64_t(0), int64_t(1), int64_t(0x01020001), int64_t(0x010A0001), int64_t(0x01FFFFFF),
                         int64_t(0x01050000), int64_t(0x01060000), int64_t(0x0100FFFF), INT64_MIN, INT64_MAX}) {
      EXPECT_EQ(lookUp(code), "Unknown") << std::hex << code;
    }
  }
}

TEST(MessageInfo, CodesAreComparedWhole) {
  // A code of another feature is not read by its reason.
  EXPECT_EQ(MessageInfo::getSpeedTestErrorInfoDetailMessage(0x01070013), "Unknown");
  // 0x01040001 is reason 1 of the system clone. The disk clone has a reason 1 too, under
  // 0x01000001, and would answer with that text if only the lower bits were compared.
  EXPECT_EQ(MessageInfo::getDiskCloneErrorInfoDetailMessage(0x01040001), "Unknown");
  // The bridge codes are answered by the disk-operation and BitLocker tables only.
  for (int64_t bridge : {0x0107000B, 0x0107000F, 0x01070010, 0x01070011}) {
    // Both tables must give the same text for these four codes, so a rewording in one has to be
    // made in the other.
    EXPECT_EQ(MessageInfo::getBitLockerErrorInfoDetailMessage(bridge), MessageInfo::getDiskManErrorInfoDetailMessage(bridge));
    EXPECT_EQ(MessageInfo::getOSCloneErrorInfoDetailMessage(bridge), "Unknown");
    EXPECT_EQ(MessageInfo::getSpaceAnalyzeErrorInfoDetailMessage(bridge), "Unknown");
  }
  // This code has a row in the disk operations table but is not one of the four shared codes, so
  // BitLocker must not pass on the whole 0x0107 range.
  EXPECT_EQ(MessageInfo::getBitLockerErrorInfoDetailMessage(0x01070013), "Unknown");
  // Reason 1 of FAT-to-exFAT has no row; "Unknown error" is a row of its own.
  EXPECT_EQ(MessageInfo::getFat2ExFatErrorInfoDetailMessage(0x01010001), "Unknown");
  // Bits above bit 31, and the negated code read as an unsigned 32-bit number.
  EXPECT_EQ(MessageInfo::getDiskManErrorInfoDetailMessage(0x101070013LL), "Unknown");
  // 0xFEF8FFED is 2^32 minus 0x01070013, the bit pattern of the negative code in 32 bits. As an
  // int64_t it is a large positive number and must stay unknown. A lookup that narrowed its
  // argument to 32 bits would wrongly find the mount failure here, and for 0x101070013 above as
  // well.
  EXPECT_EQ(MessageInfo::getDiskManErrorInfoDetailMessage(0xFEF8FFEDLL), "Unknown");
  // The same code, properly negated in 64 bits, is found.
  EXPECT_EQ(MessageInfo::getDiskManErrorInfoDetailMessage(-0x01070013), "OS system mount volume failed");
}

// The enums are filled by casting plain numbers, which ties the test to the numeric values and not
// to the enumerator names. Renumbering an enum therefore fails here even if the function is
// changed along with it.
TEST(MessageInfo, EveryStepCodeGivesItsText) {
  using DC = twk_TASKSTEPCODE_DISKCLONE;
  using OC = twk_TASKSTEPCODE_OSClONE;
  using IM = twk_TASKSTEPCODE_OSInstallMake;
  using FE = twk_TASKSTEPCODE_FAT2ExFat;
  // Each entry holds the text already returned, not the code, because the four functions take
  // different enum types and could not share one loop otherwise. Next to the valid codes of each
  // function stands at least one just outside its range or far from it, such as 5 and -1 for the
  // disk clone, which must give Unknown.
  const std::vector<std::pair<QString, const char*>> rows = {
      {MessageInfo::getDiskCloneStepDetailMessage(DC(0)), "Preparing to clone the disk..."},
      {MessageInfo::getDiskCloneStepDetailMessage(DC(1)), "Initializing the task environment..."},
      {MessageInfo::getDiskCloneStepDetailMessage(DC(2)), "Copying the data..."},
      {MessageInfo::getDiskCloneStepDetailMessage(DC(3)), "Copying the volume..."},
      {MessageInfo::getDiskCloneStepDetailMessage(DC(4)), "Initializing the target disk..."},
      {MessageInfo::getDiskCloneStepDetailMessage(DC(5)), "Unknown"},
      {MessageInfo::getDiskCloneStepDetailMessage(DC(-1)), "Unknown"},
      {MessageInfo::getOSCloneStepDetailMessage(OC(0x3004)), "Preparing to clone macOS..."},
      {MessageInfo::getOSCloneStepDetailMessage(OC(0x3005)), "Erasing the target disk..."},
      {MessageInfo::getOSCloneStepDetailMessage(OC(0x3006)), "Copying the data..."},
      {MessageInfo::getOSCloneStepDetailMessage(OC(0x3007)), "Repairing the preboot volume..."},
      {MessageInfo::getOSCloneStepDetailMessage(OC(0)), "Unknown"},
      {MessageInfo::getOSInstallerStepDetailMessage(IM(0x4005)), "Getting the macOS version list from mac service..."},
      {MessageInfo::getOSInstallerStepDetailMessage(IM(0x4006)), "Querying the list of supported macOS versions..."},
      {MessageInfo::getOSInstallerStepDetailMessage(IM(0x4007)), "Downloading the selected macOS..."},
      {MessageInfo::getOSInstallerStepDetailMessage(IM(0x4008)), "Releasing the pkg package..."},
      {MessageInfo::getOSInstallerStepDetailMessage(IM(0x4009)), "Creating the installer..."},
      {MessageInfo::getOSInstallerStepDetailMessage(IM(0x4004)), "Unknown"},
      {MessageInfo::getFat2ExFatStepDetailMessage(FE(0x1001)), "Preparing to convert..."},
      {MessageInfo::getFat2ExFatStepDetailMessage(FE(0x1002)), "Checking for the consistency of the FAT..."},
      {MessageInfo::getFat2ExFatStepDetailMessage(FE(0x1003)), "Creating a new directory in the ExFAT file system..."},
      {MessageInfo::getFat2ExFatStepDetailMessage(FE(0x1004)),
       "Moving the data from the original location to the new ExFAT directory..."},
      {MessageInfo::getFat2ExFatStepDetailMessage(FE(0x1005)), "Generating a new header for the ExFAT file system..."},
      {MessageInfo::getFat2ExFatStepDetailMessage(FE(0x1006)), "Unknown"},
  };
  for (const auto& [got, want] : rows) EXPECT_EQ(got.toStdString(), want);
}

TEST(MessageInfo, EveryTextIsAKeyOfTheEnglishStringsTable) {
  // The path starting with a colon names a Qt resource built into the test program, so the table
  // must be linked in for the file to open.
  QFile file(":/strings/en.json");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Text that is not valid JSON yields an empty object here, so a broken file shows up as every
  // key missing and not as a parse error.
  QJsonObject english = QJsonDocument::fromJson(file.readAll()).object();
  for (const auto& [name, table] : errorTables()) {
    // The English message itself is the key. Rewording a message without changing en.json in the
    // same way fails here. The row texts are plain ASCII, so reading them as Latin-1 changes
    // nothing.
    for (const Row& row : table.second) EXPECT_TRUE(english.contains(QString::fromLatin1(row.text))) << row.text;
  }
  // These are not in the error rows: the fallback, the answer common to all tables, and two of the
  // step texts.
  for (const char* text : {"Unknown", "Task clash", "Copying the volume...", "Creating the installer..."}) {
    EXPECT_TRUE(english.contains(QString::fromLatin1(text))) << text;
  }
}

}  // namespace
