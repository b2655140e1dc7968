// The APFS verbs: volumes, encryption, lock and unlock with a passphrase
// read from standard input.
#include <gtest/gtest.h>

#include "Helpers.h"

using macsimtest::plistOf;
using vctest::MacsimMachine;

namespace {

// Each test gets a machine of its own, so the volumes one test adds or deletes are not seen by the
// next.
class ApfsVerbs : public ::testing::Test {
 protected:
  MacsimMachine m;
  // Reads the state back through a separate diskutil run and leaves its exit status unchecked, so
  // a test can also look at the error answer for a volume that is gone.
  vc::PlistValue info(const std::string& id) { return plistOf(m.run("diskutil", {"info", "-plist", id})); }
};

TEST_F(ApfsVerbs, AddEncryptLockUnlockDelete) {
  // The container is named here through one of its volumes. It already holds five, disk1s1 to
  // disk1s5, so the new one becomes disk1s6.
  auto added = m.run("diskutil", {"apfs", "addVolume", "disk1s2", "APFSX", "Secret Stuff"});
  ASSERT_TRUE(added.ok()) << added.out;
  EXPECT_NE(added.out.find("Created new APFS Volume disk1s6"), std::string::npos);
  EXPECT_EQ(*info("disk1s6").string("FilesystemUserVisibleName"), "APFS (Case-sensitive)");
  EXPECT_EQ(*info("disk1s6").string("MountPoint"), m.path("Volumes/Secret Stuff"));

  // The space, dollar signs and quote would not survive a shell unquoted; the unlock below
  // succeeds only if the same characters arrive on standard input.
  ASSERT_TRUE(m.run("diskutil", {"apfs", "encryptVolume", "disk1s6", "-user", "disk", "-passphrase", "p a$$'w"}).ok());
  ASSERT_TRUE(m.run("diskutil", {"apfs", "setPassphraseHint", "disk1s6", "-user", "disk", "-hint", "usual"}).ok());
  EXPECT_TRUE(info("disk1s6").boolean("FileVault"));
  // JSON escapes none of the passphrase's characters, so a plain search of the dumped text would
  // find it.
  std::string stored = m.machine().dump();
  EXPECT_EQ(stored.find("p a$$'w"), std::string::npos);  // no passphrase in the clear, anywhere
  for (const auto& call : m.calls()) EXPECT_EQ(call.dump().find("p a$$'w"), std::string::npos);

  ASSERT_TRUE(m.run("diskutil", {"apfs", "lockVolume", "disk1s6"}).ok());
  EXPECT_TRUE(info("disk1s6").boolean("Locked"));
  EXPECT_EQ(*info("disk1s6").string("MountPoint"), "");
  // Mounting must not be a way round the lock: it is refused until the passphrase has been given.
  EXPECT_NE(m.run("diskutil", {"mount", "disk1s6"}).exitStatus, 0);

  auto wrong = m.run("diskutil", {"apfs", "unlockVolume", "disk1s6", "-stdinpassphrase"}, std::string("nope"));
  EXPECT_NE(wrong.exitStatus, 0);
  EXPECT_TRUE(info("disk1s6").boolean("Locked"));
  // Unlocking also mounts the volume again, at its former mount point; no separate mount call is
  // made before the check below.
  auto right = m.run("diskutil", {"apfs", "unlockVolume", "disk1s6", "-stdinpassphrase"}, std::string("p a$$'w"));
  ASSERT_TRUE(right.ok()) << right.out;
  EXPECT_FALSE(info("disk1s6").boolean("Locked"));
  EXPECT_EQ(*info("disk1s6").string("MountPoint"), m.path("Volumes/Secret Stuff"));

  ASSERT_TRUE(m.run("diskutil", {"apfs", "deleteVolume", "disk1s6"}).ok());
  EXPECT_TRUE(info("disk1s6").boolean("Error"));
}

TEST_F(ApfsVerbs, AddVolumeWithPassphraseAndEraseVolume) {
  ASSERT_TRUE(m.run("diskutil", {"apfs", "addVolume", "disk1", "apfs", "Vault", "-passphrase", "pw", "-passphraseHint",
                                 "the hint"}).ok());
  EXPECT_TRUE(info("disk1s6").boolean("FileVault"));
  // Erasing keeps the identifier disk1s6 but drops the encryption along with the old name.
  ASSERT_TRUE(m.run("diskutil", {"APFS", "eraseVolume", "disk1s6", "-name", "Plain"}).ok());
  vc::PlistValue erased = info("disk1s6");
  EXPECT_FALSE(erased.boolean("FileVault"));
  EXPECT_EQ(*erased.string("VolumeName"), "Plain");
  // The general eraseVolume verb takes format, name and device by position, and must reach the
  // same volume as the apfs form with -name.
  ASSERT_TRUE(m.run("diskutil", {"eraseVolume", "APFS", "Again", "disk1s6"}).ok());
  EXPECT_EQ(*info("disk1s6").string("VolumeName"), "Again");
}

TEST_F(ApfsVerbs, Refusals) {
  // One snapshot serves all the refusals: if any of them altered the machine, the comparison at
  // the end fails.
  std::string before = m.machine().dump();
  EXPECT_NE(m.run("diskutil", {"apfs", "addVolume", "disk2", "APFS", "X"}).exitStatus, 0);     // not a container
  EXPECT_NE(m.run("diskutil", {"apfs", "addVolume", "disk1", "HFS+", "X"}).exitStatus, 0);     // not an APFS format
  EXPECT_NE(m.run("diskutil", {"apfs", "deleteVolume", "disk1s1"}).exitStatus, 0);             // running system
  EXPECT_NE(m.run("diskutil", {"apfs", "lockVolume", "disk1s3"}).exitStatus, 0);               // not encrypted
  EXPECT_NE(m.run("diskutil", {"apfs", "unlockVolume", "disk1s3", "-stdinpassphrase"}, std::string("x")).exitStatus, 0);
  EXPECT_NE(m.run("diskutil", {"apfs", "encryptVolume", "disk2s2", "-user", "disk", "-passphrase", "x"}).exitStatus, 0);
  EXPECT_NE(m.run("diskutil", {"eraseVolume", "ExFAT", "X", "disk1s2"}).exitStatus, 0);        // APFS volume, other format
  EXPECT_EQ(m.machine().dump(), before);
}

TEST_F(ApfsVerbs, NameThatIsNotUtf8FailsWithoutCrashing) {
  std::string before = m.machine().dump();
  // The byte 0xFF never occurs in valid UTF-8, so this name cannot be stored as JSON text.
  auto added = m.run("diskutil", {"apfs", "addVolume", "disk1", "APFS", "Bad\xff" "Name"});
  EXPECT_TRUE(added.started);
  // An uncaught exception would end the tool by a signal, which shows up here; exit status 1 is an
  // ordinary refusal.
  EXPECT_EQ(added.termSignal, 0) << added.err;
  EXPECT_EQ(added.exitStatus, 1);
  EXPECT_EQ(m.machine().dump(), before);
  EXPECT_TRUE(m.run("diskutil", {"list"}).ok());
}

}  // namespace
