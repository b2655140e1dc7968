// The volume operations run against a simulated machine: what reached the
// disk tool, and what changed on the machine.
#include <gtest/gtest.h>

#include <filesystem>

#include "FuncLayer/LibDevOp/TwkVolumeOp.h"
#include "FuncLayer/MacsimHelpers.h"
#include "Platform/SystemLog.h"
#include "support/MacsimMachine.h"

namespace {

using namespace std::chrono_literals;
using vctest::Argv;
using vctest::callsOf;
using vctest::volumeRecord;

// The demo machine: disk1 is the APFS container of the system disk;
// disk2 an external GPT disk with FAT32 (s2), exFAT (s3) and NTFS (s4)
// partitions; disk3 an MBR stick with one FAT32 partition.
class TwkVolumeOpMacsimTest : public ::testing::Test {
 protected:
  TwkVolumeOp op{vctest::macsimDirectories(), 0ms};
  vctest::MacsimMachine machine;
  vc::SystemLog::Capture log;

  std::string addApfsVolume(const std::string& name) { return vctest::addApfsVolume(machine, name); }
  // Prepares an encrypted, locked volume with the tool itself. The password stands on the command
  // line here, which is why the calls are cleared before the volume is handed to the test.
  std::string lockedVolume(const std::string& name, const std::string& password) {
    const std::string id = addApfsVolume(name);
    EXPECT_TRUE(machine.run("diskutil", {"apfs", "encryptVolume", id, "-user", "disk", "-passphrase", password}).ok());
    EXPECT_TRUE(machine.run("diskutil", {"apfs", "lockVolume", id}).ok());
    machine.clearCalls();
    return id;
  }
  // Gives an empty text for a volume that is not mounted and for a record without the field.
  std::string mountPoint(const std::string& id) { return volumeRecord(machine, id).value("mountPoint", std::string()); }
};

TEST_F(TwkVolumeOpMacsimTest, MountUnmountAndEjectRunOneCommandEach) {
  // The volume has to start out mounted, or the unmount below would prove nothing.
  ASSERT_FALSE(mountPoint("disk2s2").empty());
  EXPECT_TRUE(op.unmount("disk2s2"));
  EXPECT_TRUE(mountPoint("disk2s2").empty());
  EXPECT_TRUE(op.mount("disk2s2"));
  EXPECT_FALSE(mountPoint("disk2s2").empty());
  // Ejecting a partition takes its whole disk away, so even the record of disk3s1 disappears.
  EXPECT_TRUE(op.eject("disk3s1"));
  EXPECT_TRUE(volumeRecord(machine, "disk3s1").is_null()) << "the stick is gone";
  EXPECT_EQ(callsOf(machine), (std::vector<Argv>{{"unmount", "disk2s2"}, {"mount", "disk2s2"}, {"eject", "disk3s1"}}));
  // Successful commands write nothing to the log; only failures do.
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(TwkVolumeOpMacsimTest, RenameQuotesTheName) {
  EXPECT_TRUE(op.rename("disk2s4", std::string("My Disk")));
  EXPECT_EQ(volumeRecord(machine, "disk2s4").value("name", std::string()), "My Disk");
  // A missing name is refused before the tool is called, so the list below holds the first rename
  // alone.
  EXPECT_FALSE(op.rename("disk2s4", std::nullopt));
  EXPECT_EQ(callsOf(machine), (std::vector<Argv>{{"rename", "disk2s4", "My Disk"}}));
}

TEST_F(TwkVolumeOpMacsimTest, EraseVolumeMakesTheFileSystemAsked) {
  // eraseVolume takes the format, the name and then the partition, and the identifier stays the
  // same, so the record can be read under disk2s3 again.
  EXPECT_TRUE(op.erase("disk2s3", "JHFS+", "Mac Data"));
  const auto record = volumeRecord(machine, "disk2s3");
  EXPECT_EQ(record.value("kind", std::string()), "hfs");
  EXPECT_EQ(record.value("name", std::string()), "Mac Data");
  EXPECT_EQ(callsOf(machine), (std::vector<Argv>{{"eraseVolume", "JHFS+", "Mac Data", "disk2s3"}}));
}

// Follows one volume from creation to deletion. The erase keeps its identifier, so the one found
// after the add serves all later steps.
TEST_F(TwkVolumeOpMacsimTest, ApfsVolumesAreErasedAddedAndDeleted) {
  // A volume's identifier is accepted where a container is meant: disk1s2 is cut to "disk1" before
  // the call.
  EXPECT_TRUE(op.addVolume("disk1s2", "APFS", "Scratch"));
  const auto added = vctest::apfsVolumesNamed(machine, "Scratch");
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added.front().rfind("disk1s", 0), 0u) << "the volume lands in the container of disk1s2";
  EXPECT_TRUE(op.erase(added.front(), "Fresh Start"));
  EXPECT_EQ(volumeRecord(machine, added.front()).value("name", std::string()), "Fresh Start");
  EXPECT_TRUE(op.deleteVolume(added.front()));
  EXPECT_TRUE(volumeRecord(machine, added.front()).is_null());
  // HFS+ is no format for an APFS volume, so this is refused and leaves no entry in the list
  // below.
  EXPECT_FALSE(op.addVolume("disk1s2", "HFS+", "Nope"));
  EXPECT_EQ(callsOf(machine), (std::vector<Argv>{{"apfs", "addVolume", "disk1", "APFS", "Scratch"},
                                                 {"APFS", "eraseVolume", added.front(), "-name", "Fresh Start"},
                                                 {"apfs", "deleteVolume", added.front()}}));
}

// The disk asked for is the physical one: disk0 leads to the volumes of container disk1, while
// disk2 holds no container and gives just its own partitions. An unknown disk gives an empty list.
TEST_F(TwkVolumeOpMacsimTest, VolumesOfAPhysicalDiskAreReadFromTheMachine) {
  TwkVolumeOp enumerated;  // the enumerator's own containers and volumes
  auto ids = [&](const std::string& disk) {
    std::vector<std::string> out;
    for (const auto& v : enumerated.getAllVoluemsByPhyDiskIdentifer(disk)) {
      out.push_back(v->diskIdentifier.value_or("(absent)"));
    }
    return out;
  };
  EXPECT_EQ(ids("disk0"), (std::vector<std::string>{"disk1s1", "disk1s2", "disk1s3", "disk1s4", "disk1s5", "disk0s1"}))
      << "the container's volumes first, the APFS store left out";
  EXPECT_EQ(ids("disk2"), (std::vector<std::string>{"disk2s1", "disk2s2", "disk2s3", "disk2s4"}));
  EXPECT_TRUE(ids("disk9").empty());
  // Listing must never change the machine, so every command it caused is held against a short set
  // of reading verbs.
  for (const Argv& call : callsOf(machine)) {
    ASSERT_FALSE(call.empty());
    // For "apfs" commands the verb is the second word: "apfs list" counts as "list", while a plain
    // "info" stands for itself.
    const std::string verb = call.front() == "apfs" && call.size() > 1 ? call[1] : call.front();
    EXPECT_TRUE(verb == "list" || verb == "info" || verb == "listFilesystems" || verb == "listVolumeGroups")
        << verb << ": only reads";
  }
}

// Every operation that takes an identifier is tried with each malformed one, including the
// overloads with a password. The name, format and other arguments are valid, so the identifier
// alone causes the refusal.
TEST_F(TwkVolumeOpMacsimTest, IdentifiersThatAreNotWholeIdentifiersRunNothing) {
  const std::string pwned = machine.path("pwned");
  // A path, an identifier with shell text after it and two identifiers in one text; each contains
  // something usable, so only a check of the whole text turns them away.
  for (const std::string& id : {std::string("/dev/disk2s2"), std::string("disk2s2; touch ") + pwned,
                                std::string("disk2s2 disk3s1"), std::string()}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(op.mount(id));
    EXPECT_FALSE(op.unmount(id));
    EXPECT_FALSE(op.eject(id));
    EXPECT_FALSE(op.rename(id, std::string("X")));
    EXPECT_FALSE(op.erase(id, "ExFAT", "X"));
    EXPECT_FALSE(op.erase(id, "X"));
    EXPECT_FALSE(op.addVolume(id, "APFS", "X"));
    EXPECT_FALSE(op.deleteVolume(id));
    EXPECT_FALSE(op.mount(id, "pw"));
    EXPECT_FALSE(op.unmount_encrypted(id));
    EXPECT_FALSE(op.erase(id, std::string("X"), std::string("pw"), std::string("h"), false, "disk2"));
    EXPECT_FALSE(op.eraseWidthContainer(id, "disk1", "X", "pw", "h", false));
  }
  EXPECT_TRUE(machine.calls().empty());
  EXPECT_FALSE(std::filesystem::exists(pwned));
}

TEST_F(TwkVolumeOpMacsimTest, ANameReachesTheToolAsOneArgumentAndRunsNothing) {
  const std::string pwned = machine.path("pwned");
  // The quote would close a single-quoted word and let a shell run the touch, creating the file
  // that is looked for at the end.
  const std::string evil = "a'b; touch " + pwned;
  const std::string id = addApfsVolume("Plain");
  EXPECT_TRUE(op.rename(id, evil));
  // The numbers from 2 to 6 make each text unique, so a mix-up between two calls or between name
  // and hint would show in the list.
  EXPECT_TRUE(op.erase(id, evil + " 2"));
  EXPECT_TRUE(op.addVolume("disk1", "APFS", evil + " 3"));
  EXPECT_TRUE(op.erase("disk2s4", "JHFS+", evil + " 4"));
  // Comes last because it deletes the volume that the earlier calls work on.
  EXPECT_TRUE(op.eraseWidthContainer(id, "disk1", evil + " 5", "pw", evil + " 6", false));
  EXPECT_EQ(callsOf(machine), (std::vector<Argv>{
                                  {"rename", id, evil},
                                  {"APFS", "eraseVolume", id, "-name", evil + " 2"},
                                  {"apfs", "addVolume", "disk1", "APFS", evil + " 3"},
                                  {"eraseVolume", "JHFS+", evil + " 4", "disk2s4"},
                                  {"apfs", "deleteVolume", id},
                                  {"apfs", "addVolume", "disk1", "apfs", evil + " 5", "-stdinpassphrase",
                                   "-passphraseHint", evil + " 6"},
                              }));
  EXPECT_EQ(volumeRecord(machine, "disk2s4").value("name", std::string()), evil + " 4");
  EXPECT_FALSE(std::filesystem::exists(pwned));
}

TEST_F(TwkVolumeOpMacsimTest, FailedCommandsAnswerFalseAndLogTheToolsOutput) {
  // Holds the leading words of the command to fail and the operation expected to issue it.
  struct Case {
    Argv fault;
    std::function<bool()> run;
  };
  // Created once for the two cases that need an APFS volume; the lambdas capture its identifier by
  // reference, so it must outlive the loop.
  const std::string id = addApfsVolume("Victim");
  // Plain "eraseVolume" and "apfs eraseVolume" are separate cases because the two erase overloads
  // issue different commands. The second is issued with "APFS" in capitals, which the lower-case
  // fault still has to catch.
  const Case cases[] = {
      {{"mount"}, [&] { return op.mount("disk2s2"); }},
      {{"unmount"}, [&] { return op.unmount("disk2s2"); }},
      {{"eject"}, [&] { return op.eject("disk3s1"); }},
      {{"rename"}, [&] { return op.rename("disk2s4", std::string("Renamed")); }},
      {{"eraseVolume"}, [&] { return op.erase("disk2s3", "ExFAT", "NEW"); }},
      {{"apfs", "eraseVolume"}, [&] { return op.erase(id, "NEW"); }},
      {{"apfs", "addVolume"}, [&] { return op.addVolume("disk1", "APFS", "NEW"); }},
      {{"apfs", "deleteVolume"}, [&] { return op.deleteVolume(id); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault.front() + (c.fault.size() > 1 ? " " + c.fault[1] : ""));
    machine.injectFault("diskutil", c.fault, 1, "Error: injected\n", {}, 1);
    // Starts empty in each pass, so the error line found belongs to the operation just run.
    vc::SystemLog::Capture captured;
    EXPECT_FALSE(c.run());
    EXPECT_TRUE(captured.contains("ErrorInfo: Error: injected\n"));
  }
}

TEST_F(TwkVolumeOpMacsimTest, UnlockGivesThePasswordOnStandardInputThenMounts) {
  const std::string id = lockedVolume("Vault", "s3cret pass");
  // This overload unlocks first and then mounts, in two commands; the password goes to standard
  // input and so is missing from the recorded arguments.
  EXPECT_TRUE(op.mount(id, "s3cret pass"));
  // The default true stands for still locked, so a missing field fails the check.
  EXPECT_FALSE(volumeRecord(machine, id).value("locked", true));
  EXPECT_FALSE(mountPoint(id).empty());
  EXPECT_EQ(callsOf(machine), (std::vector<Argv>{{"apfs", "unlockVolume", id, "-stdinpassphrase"}, {"mount", id}}));
  EXPECT_FALSE(log.contains("s3cret"));
}

// The mount runs even though the unlock failed, and on a volume that is still locked it fails too,
// so the answer is false.
TEST_F(TwkVolumeOpMacsimTest, AWrongPasswordStillTriesTheMount) {
  const std::string id = lockedVolume("Vault", "right");
  EXPECT_FALSE(op.mount(id, "wrong"));
  EXPECT_TRUE(volumeRecord(machine, id).value("locked", false));
  EXPECT_EQ(callsOf(machine), (std::vector<Argv>{{"apfs", "unlockVolume", id, "-stdinpassphrase"}, {"mount", id}}));
}

TEST_F(TwkVolumeOpMacsimTest, LockAndUnmountAnswersWithTheLock) {
  std::string id = lockedVolume("Vault", "pw");
  ASSERT_TRUE(op.mount(id, "pw"));
  machine.clearCalls();
  // Makes the second of the two commands fail, to show which one decides the answer.
  machine.injectFault("diskutil", {"unmount"}, 1, "Error: busy\n");
  EXPECT_TRUE(op.unmount_encrypted(id)) << "the unmount's failure does not count";
  EXPECT_TRUE(volumeRecord(machine, id).value("locked", false));
  // The lock comes first and the unmount follows whatever the lock gave.
  EXPECT_EQ(callsOf(machine), (std::vector<Argv>{{"apfs", "lockVolume", id}, {"unmount", id}}));
  // The lock now fails because the volume is locked already, and with it the whole call answers
  // false.
  EXPECT_FALSE(op.unmount_encrypted(id)) << "already locked";
}

}  // namespace
