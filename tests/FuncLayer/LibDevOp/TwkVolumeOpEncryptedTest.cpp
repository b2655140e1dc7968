// The encrypted erase and the encrypted replacement of a volume, run against
// a simulated machine.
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

// The blank and the quote would break a password that passed through a shell, and the word SECRET
// is the marker searched for in calls and log.
constexpr const char* kPassword = "pw SECRET'1";
constexpr const char* kHint = "my hint";

class TwkVolumeOpEncryptedTest : public ::testing::Test {
 protected:
  TwkVolumeOp op{vctest::macsimDirectories(), 0ms};
  vctest::MacsimMachine machine;
  vc::SystemLog::Capture log;

  // The recorded calls do not include this setup, so tests can compare the whole list right after
  // it.
  std::string addApfsVolume(const std::string& name) { return vctest::addApfsVolume(machine, name); }
  // The password opens the volume: the tool received it whole, on standard input.
  void expectUnlocksWith(const std::string& id, const std::string& password) {
    // Locking comes first; on a volume that is still open, the unlock would say nothing about the
    // password.
    ASSERT_TRUE(machine.run("diskutil", {"apfs", "lockVolume", id}).ok());
    EXPECT_TRUE(machine.run("diskutil", {"apfs", "unlockVolume", id, "-stdinpassphrase"}, password).ok());
  }
  // The password may appear neither in a call nor in the log. The hint is checked against the log
  // alone, since the tool takes it as an ordinary argument.
  void expectSecretsKeptOut() {
    EXPECT_FALSE(vctest::anyCallContains(machine, "SECRET"));
    EXPECT_FALSE(log.contains("SECRET"));
    EXPECT_FALSE(log.contains(kHint));
  }
};

TEST_F(TwkVolumeOpEncryptedTest, AnApfsVolumeErasedInPlaceIsTheOneEncrypted) {
  const std::string id = addApfsVolume("Old");
  // A second volume in the same container, there to show that the encryption picks its target by
  // name and leaves its neighbour alone.
  const std::string other = addApfsVolume("Bystander");
  EXPECT_TRUE(op.erase(id, std::string("New"), std::string(kPassword), std::string(kHint), false, "disk0"));
  // Listing, erase, listing, encryption, hint: the listings let the finder compare the container
  // before and after. Here the volume keeps its identifier, so the last two calls name the one
  // that was erased.
  EXPECT_EQ(callsOf(machine), (std::vector<Argv>{{"list", "-plist"},
                                                 {"eraseVolume", "apfs", "New", id},
                                                 {"list", "-plist"},
                                                 {"apfs", "encryptVolume", id, "-user", "disk", "-stdinpassphrase"},
                                                 {"apfs", "setPassphraseHint", id, "-user", "disk", "-hint", kHint}}));
  const auto record = volumeRecord(machine, id);
  EXPECT_EQ(record.value("name", std::string()), "New");
  EXPECT_TRUE(record.value("fileVault", false));
  // Defaults to the value that would fail, so a missing field is not taken for a case-insensitive
  // volume.
  EXPECT_FALSE(record.value("caseSensitive", true));
  EXPECT_EQ(record.value("hint", std::string()), kHint);
  EXPECT_FALSE(volumeRecord(machine, other).value("fileVault", true));
  expectUnlocksWith(id, kPassword);
  expectSecretsKeptOut();
  EXPECT_TRUE(log.contains("erase New success!"));
}

// The erased partition turns into the store of a new APFS container, so the volume to encrypt has
// another identifier than the one passed in.
TEST_F(TwkVolumeOpEncryptedTest, APartitionErasedIntoANewContainerEncryptsItsVolume) {
  EXPECT_TRUE(op.erase("disk2s3", std::string("Photos"), std::string(kPassword), std::string(kHint), true, "disk2"));
  const auto made = vctest::apfsVolumesNamed(machine, "Photos");
  ASSERT_EQ(made.size(), 1u);
  // rfind with position 0 matches only at the start, so this demands an identifier that does not
  // begin with "disk2".
  EXPECT_NE(made.front().rfind("disk2", 0), 0u) << "the volume lies in a new container";
  const auto calls = callsOf(machine);
  // Guards the indexing below: calls 0 and 2 are the listings, 1 is the erase, 3 the encryption
  // and 4 the hint.
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[1], (Argv{"eraseVolume", "apfsx", "Photos", "disk2s3"})) << "case-sensitive asks for apfsx";
  EXPECT_EQ(calls[3], (Argv{"apfs", "encryptVolume", made.front(), "-user", "disk", "-stdinpassphrase"}));
  const auto record = volumeRecord(machine, made.front());
  EXPECT_TRUE(record.value("caseSensitive", false));
  EXPECT_TRUE(record.value("fileVault", false));
  expectUnlocksWith(made.front(), kPassword);
  expectSecretsKeptOut();
}

TEST_F(TwkVolumeOpEncryptedTest, NameAndHintReachTheToolAsOneArgumentEach) {
  // A file that would come into being only if a shell ran the touch hidden in the name or the
  // hint.
  const std::string pwned = machine.path("pwned");
  // The quote would end a single-quoted word and the semicolon would start a new command. The hint
  // adds $(...), which a shell expands even inside double quotes.
  const std::string name = "a'b; touch " + pwned;
  const std::string hint = "it's $(touch " + pwned + ")";
  const std::string id = addApfsVolume("Old");
  EXPECT_TRUE(op.erase(id, name, std::string(kPassword), hint, false, "disk0"));
  EXPECT_EQ(callsOf(machine), (std::vector<Argv>{{"list", "-plist"},
                                                 {"eraseVolume", "apfs", name, id},
                                                 {"list", "-plist"},
                                                 {"apfs", "encryptVolume", id, "-user", "disk", "-stdinpassphrase"},
                                                 {"apfs", "setPassphraseHint", id, "-user", "disk", "-hint", hint}}));
  EXPECT_EQ(volumeRecord(machine, id).value("hint", std::string()), hint);
  EXPECT_FALSE(std::filesystem::exists(pwned));
}

// Hint, password and name are left out in turn. The check comes before the first listing, so not
// even a read reaches the tool.
TEST_F(TwkVolumeOpEncryptedTest, MissingArgumentsRunNothing) {
  const std::string id = addApfsVolume("Old");
  EXPECT_FALSE(op.erase(id, std::string("New"), std::string(kPassword), std::nullopt, false, "disk0"));
  EXPECT_FALSE(op.erase(id, std::string("New"), std::nullopt, std::string(kHint), false, "disk0"));
  EXPECT_FALSE(op.erase(id, std::nullopt, std::string(kPassword), std::string(kHint), false, "disk0"));
  // A missing name is written as "(null)"; the log line does not say which argument was absent.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"erase New parameter is invalid!", "erase New parameter is invalid!",
                                                   "erase (null) parameter is invalid!"}));
  EXPECT_TRUE(machine.calls().empty());
}

TEST_F(TwkVolumeOpEncryptedTest, WithoutAVolumeListingNothingIsErased) {
  // With a null directory the containers cannot be noted beforehand, and without that the new
  // volume could not be told apart afterwards, so the erase is not begun.
  TwkVolumeOp blind([] { return std::unique_ptr<TwkVolumeDirectory>(); }, 0ms);
  const std::string id = addApfsVolume("Old");
  EXPECT_FALSE(blind.erase(id, std::string("New"), std::string(kPassword), std::string(kHint), false, "disk0"));
  EXPECT_TRUE(machine.calls().empty());
  EXPECT_EQ(volumeRecord(machine, id).value("name", std::string()), "Old");
}

TEST_F(TwkVolumeOpEncryptedTest, EachFailingStepEndsTheEraseWithItsLine) {
  struct Case {
    Argv fault;
    const char* line;
    // Whether the volume has already been erased, and so carries the new name, when the step
    // fails.
    bool erased;
  };
  // A failed encryption and a failed hint share one log line, so the log alone does not tell them
  // apart. By then the erase is done and is not undone.
  const Case cases[] = {
      {{"eraseVolume"}, "erase New failed!", false},
      {{"apfs", "encryptVolume"}, "erase encryptVolume New failed!", true},
      {{"apfs", "setPassphraseHint"}, "erase encryptVolume New failed!", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string id = addApfsVolume("Old");
    machine.injectFault("diskutil", c.fault, 1, "Error: injected\n", {}, 1);
    vc::SystemLog::Capture captured;
    EXPECT_FALSE(op.erase(id, std::string("New"), std::string(kPassword), std::string(kHint), false, "disk0"));
    EXPECT_TRUE(captured.contains(c.line));
    EXPECT_EQ(volumeRecord(machine, id).value("name", std::string()), c.erased ? "New" : "Old");
    // The next pass adds its volume to the same container. If one named "New" were left there, the
    // finder would meet two volumes of that name and stop before the step under test, with the
    // same log line.
    machine.run("diskutil", {"apfs", "deleteVolume", id});
    machine.clearCalls();
  }
  expectSecretsKeptOut();
}

TEST_F(TwkVolumeOpEncryptedTest, ReplacingAVolumeAddsAnEncryptedOneOfTheChosenCase) {
  for (bool caseSensitive : {true, false}) {
    SCOPED_TRACE(caseSensitive);
    const std::string id = addApfsVolume("Old");
    // The old volume is deleted and a new one added to container disk1; the replacement is
    // encrypted from the start instead of in a later step.
    EXPECT_TRUE(op.eraseWidthContainer(id, "disk1", "Replaced", kPassword, kHint, caseSensitive));
    // The identifier may be gone or already reused by the replacement, so either is accepted as
    // long as "Old" no longer answers to it.
    EXPECT_TRUE(volumeRecord(machine, id).is_null() || volumeRecord(machine, id).value("name", std::string()) != "Old");
    const auto made = vctest::apfsVolumesNamed(machine, "Replaced");
    ASSERT_EQ(made.size(), 1u);
    const auto record = volumeRecord(machine, made.front());
    EXPECT_EQ(record.value("caseSensitive", !caseSensitive), caseSensitive);
    EXPECT_TRUE(record.value("fileVault", false));
    EXPECT_EQ(record.value("hint", std::string()), kHint);
    // One command carries format, name and hint, with the password on standard input, unlike the
    // erase, which sets the hint separately.
    EXPECT_EQ(callsOf(machine).back(),
              (Argv{"apfs", "addVolume", "disk1", caseSensitive ? "apfsx" : "apfs", "Replaced", "-stdinpassphrase",
                    "-passphraseHint", kHint}));
    expectUnlocksWith(made.front(), kPassword);
    // Removed so that the second pass again finds exactly one volume named "Replaced".
    machine.run("diskutil", {"apfs", "deleteVolume", made.front()});
    machine.clearCalls();
  }
  expectSecretsKeptOut();
}

// The delete is the sole call: when it fails the new volume is not added, so the container does
// not end up with both.
TEST_F(TwkVolumeOpEncryptedTest, ReplacingStopsWhenTheDeleteFails) {
  const std::string id = addApfsVolume("Old");
  machine.injectFault("diskutil", {"apfs", "deleteVolume"}, 1, "Error: busy\n");
  EXPECT_FALSE(op.eraseWidthContainer(id, "disk1", "Replaced", kPassword, kHint, false));
  EXPECT_EQ(callsOf(machine), (std::vector<Argv>{{"apfs", "deleteVolume", id}}));
}

}  // namespace
