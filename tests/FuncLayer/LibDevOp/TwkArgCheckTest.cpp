/*
 * Checks the argument tests that stand between a caller's text and the disk tool, and the function
 * that cuts a device identifier down to its whole disk. Tables of inputs and expected answers go
 * through one shared loop, which takes the check as a function pointer. The inputs are optional,
 * so a missing argument is tried as well as a malformed one.
 */
#include "FuncLayer/LibDevOp/TwkArgCheck.h"

#include <gtest/gtest.h>

namespace {

struct Row {
  TwkArg input;
  bool expected;
};

// Takes any check with the signature bool(TwkArg). A mismatch prints the input that caused it,
// with "<nil>" for a missing one, and the loop goes on to the remaining rows.
void expectAll(bool (*check)(TwkArg), std::initializer_list<Row> rows) {
  for (const Row& r : rows) {
    EXPECT_EQ(check(r.input), r.expected) << (r.input ? std::string(*r.input) : std::string("<nil>"));
  }
}

// Letter case is free, but the whole text has to match: "disk4s2" passes, while a path, a trailing
// blank or newline, a second slice as in "disk4s2s1" and a full-width digit are refused.
TEST(TwkArgCheckTest, IdentifiersMustBeWholeDeviceIdentifiers) {
  expectAll(checkIdentiferValid, {
                                     {"disk0", true},
                                     {"disk4s2", true},
                                     {"DISK4", true},
                                     {"disk12s10", true},
                                     {"disk", false},
                                     {"/dev/disk4", false},
                                     {"disk1disk2", false},
                                     {"", false},
                                     {std::nullopt, false},
                                     {"disk4; rm -rf ~", false},
                                     {"disk4 ", false},
                                     {"disk4\n", false},
                                     {"disk4s", false},
                                     {"disk4s2x", false},
                                     {"disk4s2s1", false},
                                     {"disks2", false},
                                     {"disk４", false},
                                 });
}

// Names match in any letter case and only as a whole: "APFSX" passes, "APF" and "APFS2" do not.
TEST(TwkArgCheckTest, FileSystemsOfAWholeDiskErase) {
  expectAll(checkFileSystemValid, {
                                      {"jhfs+", true},
                                      {"exfat", true},
                                      {"TARNWICK_ntfs", true},
                                      {"APFSX", true},
                                      {"FAT16", false},
                                      {"NTFS", false},
                                      {"APF", false},
                                      {"APFS2", false},
                                      {"", false},
                                      {std::nullopt, false},
                                  });
}

TEST(TwkArgCheckTest, FormatsOfANewApfsVolume) {
  expectAll(checkVolumeFsValid, {
                                    {"apfsx", true},
                                    {"APFSI", true},
                                    {"apfs", true},
                                    {"HFS+", false},
                                    {std::nullopt, false},
                                });
}

// A missing map passes here, whereas the other checks refuse a missing argument.
TEST(TwkArgCheckTest, PartitionMapsMayBeLeftOut) {
  expectAll(checkPartionMapValid, {
                                      {std::nullopt, true},
                                      {"gpt", true},
                                      {"MBR", true},
                                      {"apm", true},
                                      {"", false},
                                      {"GUID", false},
                                  });
}

// Keeps the letter case and all digits of the disk number. Text that is not an identifier from end
// to end gives no value instead of its usable start: "disk5s2; reboot" does not become "disk5".
TEST(TwkArgCheckTest, ContainerIdentifierIsTheWholeDiskPart) {
  EXPECT_EQ(getContainerIdetifier("disk5s2"), "disk5");
  EXPECT_EQ(getContainerIdetifier("disk12"), "disk12");
  EXPECT_EQ(getContainerIdetifier("Disk3s1"), "Disk3");
  EXPECT_EQ(getContainerIdetifier("/dev/disk5s2"), std::nullopt);
  EXPECT_EQ(getContainerIdetifier("disk5s2; reboot"), std::nullopt);
  EXPECT_EQ(getContainerIdetifier(std::nullopt), std::nullopt);
}

}  // namespace
