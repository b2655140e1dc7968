// The whole-disk operations run against a simulated machine: what reached the
// disk tool, and what the disk's bytes hold afterwards (read by blkid and sfdisk).
#include "FuncLayer/LibDevOp/TwkDiskOp.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "FuncLayer/MacsimHelpers.h"
#include "Platform/ProcessRunner.h"
#include "Platform/SystemLog.h"
#include "support/MacsimMachine.h"

namespace {

using vctest::Argv;
using vctest::callsOf;

// Output of a host tool run directly (never through a shell).
std::string hostTool(const std::string& program, const std::vector<std::string>& args) {
  // Each argument stays a separate entry, so blanks in it split nothing. The exit status is not
  // handed back; callers judge by the text alone.
  vc::ProcessSpec spec;
  spec.program = program;
  spec.args = args;
  return vc::ProcessRunner::shared().run(spec).out;
}

// The disk demo machine's MBR stick is disk3; disk2 is an external GPT disk.
class TwkDiskOpMacsimTest : public ::testing::Test {
 protected:
  // Built without a directory source of its own. The tests that must find a freshly made encrypted
  // volume build a second TwkDiskOp with macsimDirectories().
  TwkDiskOp op;
  vctest::MacsimMachine machine;
  vc::SystemLog::Capture log;

  // "exfat My Stick": the type and label blkid reads from a partition's bytes.
  std::string probe(const std::string& id) {
    auto w = machine.window("/dev/" + id);
    // Contains no type or label that a test expects, so a missing partition shows up as a failed
    // comparison.
    if (!w) return "no window";
    auto tag = [&](const char* name) {
      std::string v = hostTool("blkid", {"-p", "-O", std::to_string(w->offset), "-s", name, "-o", "value",
                                         w->backingPath});
      while (!v.empty() && v.back() == '\n') v.pop_back();
      return v;
    };
    // Joined into one text so that a single comparison covers both: a FAT32 partition named STICK2
    // reads "vfat STICK2".
    return tag("TYPE") + " " + tag("LABEL");
  }
  // Counts the entries of the partition table in the disk's bytes. Zero also stands for a disk
  // without a window and for sfdisk output that is not JSON.
  size_t partitionsOf(const std::string& disk) {
    auto w = machine.window("/dev/" + disk);
    if (!w) return 0;
    // The last argument turns exceptions off: unreadable output comes back as a discarded value,
    // which the next line tests before indexing into it.
    const auto table = nlohmann::json::parse(hostTool("sfdisk", {"--json", w->backingPath}), nullptr, false);
    return table.is_discarded() ? 0 : table["partitiontable"]["partitions"].size();
  }
};

// An unknown but well-formed identifier costs one info call and leaves the tool's message in the
// log. The path form is refused earlier, so it adds neither a call nor a line.
TEST_F(TwkDiskOpMacsimTest, QueryIsOnlineAsksTheDiskTool) {
  EXPECT_TRUE(op.queryIsOnline("disk2"));
  EXPECT_TRUE(log.lines().empty());
  EXPECT_FALSE(op.queryIsOnline("disk9"));
  EXPECT_EQ(log.lines(), std::vector<std::string>{"Error: Could not find disk: disk9"});
  EXPECT_FALSE(op.queryIsOnline("/dev/disk9"));
  EXPECT_EQ(callsOf(machine), (std::vector<Argv>{{"info", "-plist", "disk2"}, {"info", "-plist", "disk9"}}));
}

TEST_F(TwkDiskOpMacsimTest, UnmountIsForcedThenMountAndEjectFollow) {
  EXPECT_TRUE(op.unmount("disk2"));
  // The default "?" is not empty, so a record lacking the field fails here. The check after the
  // mount uses an empty default for the same reason, its expectation being the reverse.
  EXPECT_TRUE(vctest::volumeRecord(machine, "disk2s2").value("mountPoint", std::string("?")).empty());
  EXPECT_TRUE(op.mount("disk2"));
  EXPECT_FALSE(vctest::volumeRecord(machine, "disk2s2").value("mountPoint", std::string()).empty());
  EXPECT_TRUE(op.eject("disk3"));
  // Asks again after the eject, which is why an info call closes the recorded list.
  EXPECT_FALSE(op.queryIsOnline("disk3"));
  EXPECT_EQ(callsOf(machine), (std::vector<Argv>{{"unmountDisk", "force", "disk2"},
                                                 {"mountDisk", "disk2"},
                                                 {"eject", "disk3"},
                                                 {"info", "-plist", "disk3"}}));
}

TEST_F(TwkDiskOpMacsimTest, EraseWritesTheFileSystemAndMapAsked) {
  // The format is given in lower case and reaches the tool as "FAT32", so the check ignores case
  // and the call uses the tool's spelling.
  EXPECT_TRUE(op.erase("disk3", "fat32", "STICK2", std::string("MBR")));
  EXPECT_EQ(probe("disk3s1"), "vfat STICK2");
  EXPECT_EQ(partitionsOf("disk3"), 1u);
  // 600ull << 20 is 629,145,600 bytes, that is 600 MiB.
  const std::string disk = machine.attach(machine.makeImage("big.img", 600ull << 20));
  ASSERT_FALSE(disk.empty());
  EXPECT_TRUE(op.erase(disk, "ExFAT", "My Stick", std::nullopt));
  EXPECT_EQ(probe(disk + "s2"), "exfat My Stick") << "without a map the tool lays out GPT with an EFI partition";
  // Callers pass bare identifiers, while eraseDisk receives them with "/dev/" in front. A missing
  // map leaves its argument out altogether, giving four words instead of five.
  EXPECT_EQ(callsOf(machine), (std::vector<Argv>{{"eraseDisk", "FAT32", "STICK2", "MBR", "/dev/disk3"},
                                                 {"eraseDisk", "ExFAT", "My Stick", "/dev/" + disk}}));
}

// Unknown file systems and maps, an empty partition list and malformed identifiers are all turned
// down before a process starts, and the refusal writes no log line.
TEST_F(TwkDiskOpMacsimTest, RefusedArgumentsRunNothing) {
  EXPECT_FALSE(op.erase("disk3", "NTFS", "X", std::nullopt));
  EXPECT_FALSE(op.erase("disk3", "ExFAT", "X", std::string("GUID")));
  EXPECT_FALSE(op.erase("disk3", "ExFAT", "X", std::string("")));
  EXPECT_FALSE(op.partitionDisk("disk3", std::nullopt, {}));
  EXPECT_FALSE(op.partitionDisk("disk3", std::string("GUID"), {{"A", "ExFAT", "R"}}));
  // A path, an identifier followed by shell text and one with a trailing blank: each begins with
  // or contains a valid identifier, so a check that merely searched for one would let them
  // through.
  for (const std::string& id : {std::string("/dev/disk3"), std::string("disk3; reboot"), std::string("disk3 ")}) {
    EXPECT_FALSE(op.queryIsOnline(id));
    EXPECT_FALSE(op.mount(id));
    EXPECT_FALSE(op.unmount(id));
    EXPECT_FALSE(op.eject(id));
    EXPECT_FALSE(op.erase(id, "ExFAT", "X", std::nullopt));
    EXPECT_FALSE(op.erase(id, "X", "pw", "h", false));
    EXPECT_FALSE(op.partitionDisk(id, std::nullopt, {{"A", "ExFAT", "R"}}));
  }
  EXPECT_TRUE(op.addPartition("disk3", "X", "ExFAT", 1 << 20));
  EXPECT_TRUE(machine.calls().empty());
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(TwkDiskOpMacsimTest, PartitionDiskListsEveryPartitionAsOneTriple) {
  // The fields are name, format and size. The call puts the number of partitions first, then the
  // map, then each partition as format, name, size; the blanks, the quote and the dollar sign must
  // survive inside one argument.
  const std::vector<DiskPartionParams> parts = {{"MAC PART", "FAT32", "30000000B"},
                                                {"it's $HOME", "ExFAT", "30000000B"}};
  EXPECT_TRUE(op.partitionDisk("disk3", std::string("MBR"), parts));
  EXPECT_EQ(callsOf(machine), (std::vector<Argv>{{"partitionDisk", "disk3", "2", "MBR", "FAT32", "MAC PART",
                                                  "30000000B", "ExFAT", "it's $HOME", "30000000B"}}));
  EXPECT_EQ(partitionsOf("disk3"), 2u);
  EXPECT_EQ(probe("disk3s1"), "vfat MAC PART");
  EXPECT_EQ(probe("disk3s2"), "exfat it's $HOME");

  const std::string disk = machine.attach(machine.makeImage("big.img", 600ull << 20));
  ASSERT_FALSE(disk.empty());
  // Drops the first partitionDisk call, so the next comparison sees the second one alone.
  machine.clearCalls();
  EXPECT_TRUE(op.partitionDisk(disk, std::nullopt, {{"ONE", "FAT32", "R"}}));
  // Without a map the count is followed directly by the first triple; no placeholder takes the
  // map's place.
  EXPECT_EQ(callsOf(machine), (std::vector<Argv>{{"partitionDisk", disk, "1", "FAT32", "ONE", "R"}}));
  EXPECT_EQ(probe(disk + "s2"), "vfat ONE");
}

// The erase makes a new container on the disk; its volume of the given name
// is the one encrypted (the tool refuses a whole disk, which would leave the
// disk wiped and unencrypted), with the chosen case and the password kept off
// every command line.
TEST_F(TwkDiskOpMacsimTest, EncryptedEraseEncryptsTheVolumeItMadeNotTheDisk) {
  const std::string image = machine.makeImage("big.img", 600ull << 20);
  const std::string disk = machine.attach(image);
  ASSERT_FALSE(disk.empty());
  // Reads its volume listings from the simulated machine, which the erase needs to tell the new
  // volume from what was there before.
  TwkDiskOp encrypting(vctest::macsimDirectories());
  const struct {
    const char* name;
    bool caseSensitive;
    const char* format;
  } cases[] = {{"Vault", true, "apfsx"}, {"Safe Box", false, "apfs"}};
  // The second pass erases the same disk again, so it starts from a disk that already holds the
  // container made by the first.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    machine.clearCalls();
    ASSERT_TRUE(encrypting.erase(disk, c.name, "pw SECRET", "a hint", c.caseSensitive));
    EXPECT_TRUE(log.contains(std::string("erase ") + c.name + " success!"));
    const auto made = vctest::apfsVolumesNamed(machine, c.name);
    ASSERT_EQ(made.size(), 1u);
    // The listing before the erase and the one after it frame the eraseDisk call; the volume found
    // between them is the target of the last two calls. The hint is set after the encryption, in a
    // command of its own.
    EXPECT_EQ(callsOf(machine),
              (std::vector<Argv>{{"list", "-plist"},
                                 {"eraseDisk", c.format, c.name, "/dev/" + disk},
                                 {"list", "-plist"},
                                 {"apfs", "encryptVolume", made.front(), "-user", "disk", "-stdinpassphrase"},
                                 {"apfs", "setPassphraseHint", made.front(), "-user", "disk", "-hint", "a hint"}}));
    const auto record = vctest::volumeRecord(machine, made.front());
    EXPECT_TRUE(record.value("fileVault", false));
    // The default is the opposite of the expected value, so a record without the field cannot pass
    // by accident.
    EXPECT_EQ(record.value("caseSensitive", !c.caseSensitive), c.caseSensitive);
    EXPECT_EQ(record.value("hint", std::string()), "a hint");
    // The volume is locked first because unlocking an open volume would prove nothing about the
    // password that was stored.
    ASSERT_TRUE(machine.run("diskutil", {"apfs", "lockVolume", made.front()}).ok());
    EXPECT_TRUE(machine.run("diskutil", {"apfs", "unlockVolume", made.front(), "-stdinpassphrase"}, "pw SECRET").ok());
  }
  // The password carries the word SECRET as a marker, so one search finds it whether it was passed
  // whole, quoted or split at the blank.
  EXPECT_FALSE(vctest::anyCallContains(machine, "SECRET"));
  EXPECT_FALSE(log.contains("SECRET"));
}

// Anything but exactly one new volume of the name fails before encrypting;
// without a listing nothing is erased at all.
TEST_F(TwkDiskOpMacsimTest, EncryptedEraseThatCannotFindItsVolumeEncryptsNothing) {
  // This source yields a null directory, so the listing due before the erase cannot be taken and
  // the operation ends before eraseDisk.
  TwkDiskOp blind([] { return std::unique_ptr<TwkVolumeDirectory>(); });
  EXPECT_FALSE(blind.erase("disk2", "Vault", "pw", "h", false));
  EXPECT_TRUE(callsOf(machine).empty());
  EXPECT_TRUE(log.contains("erase Vault failed!"));

  // The exit status 0 makes the erase look successful, so the failure has to come from the search
  // for the new volume and not from the command.
  machine.injectFault("diskutil", {"eraseDisk"}, 0, "Finished erase\n");  // erases nothing: no new container
  TwkDiskOp encrypting(vctest::macsimDirectories());
  EXPECT_FALSE(encrypting.erase("disk2", "Vault", "pw", "h", false));
  EXPECT_TRUE(log.contains("erase encryptVolume Vault failed!"));
  // Both encryptVolume and setPassphraseHint are "apfs" commands, so the absence of that first
  // word shows that neither ran.
  for (const Argv& call : callsOf(machine)) EXPECT_NE(call.front(), "apfs");
}

TEST_F(TwkDiskOpMacsimTest, FailedCommandsAnswerFalseAndLog) {
  // Pairs the leading words of the command that is made to fail with the operation that issues it.
  struct Case {
    Argv fault;
    std::function<bool()> run;
  };
  const Case cases[] = {
      {{"mountDisk"}, [&] { return op.mount("disk2"); }},
      {{"unmountDisk"}, [&] { return op.unmount("disk2"); }},
      {{"eject"}, [&] { return op.eject("disk3"); }},
      {{"eraseDisk"}, [&] { return op.erase("disk3", "FAT32", "X", std::nullopt); }},
      {{"partitionDisk"}, [&] { return op.partitionDisk("disk3", std::nullopt, {{"ONE", "FAT32", "R"}}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault.front());
    machine.injectFault("diskutil", c.fault, 1, "Error: injected\n", {}, 1);
    // A fresh capture for each case, so the line found comes from this failure and not from an
    // earlier pass.
    vc::SystemLog::Capture captured;
    EXPECT_FALSE(c.run());
    EXPECT_TRUE(captured.contains("ErrorInfo: Error: injected\n"));
  }
  machine.injectFault("diskutil", {"eraseDisk"}, 1, "Error: injected\n", {}, 1);
  EXPECT_FALSE(op.erase("disk3", "Vault", "pw", "h", false));
  EXPECT_TRUE(log.contains("erase Vault failed!"));
  // The failed eraseDisk is the last call: neither the second listing nor an encryption follows
  // it.
  EXPECT_EQ(callsOf(machine).back(), (Argv{"eraseDisk", "apfs", "Vault", "/dev/disk3"}));
}

}  // namespace
