// The BitLocker facade on a simulated Mac: the device model's queries
// (detection, protector identifiers checked against cryptsetup, protector
// kinds), the task's credential checks, and the turn-off through a device
// path: unmount, unlock, decryption in place, return to NTFS, mount, with
// its reports; a volume that stays mounted is never written; a stop leaves
// a volume that reads the same and a later turn-off finishes.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <thread>

#include "BitLockerFixtures.h"
#include "ConversionVolumes.h"
#include "FuncLayer/DiskImage.h"
#include "FuncLayer/LibBitLocker/BitLockerOperation.h"
#include "FuncLayer/Task/CTaskProgress.h"
#include "Platform/DeviceNodes.h"
#include "support/MacsimMachine.h"
#include "support/TempDir.h"

namespace {

using bitlocker::BitLockerOperation;
using bitlocker::Credential;
using vctest::bitlocker::sha256File;

constexpr uint64_t kMiB = 1ull << 20;

// `volume` as partition 1 of a new GPT disk image attached to `machine`;
// the partition's device path.
std::string attachAsPartition(const vctest::MacsimMachine& machine, const std::string& volume,
                              const std::string& name) {
  // A 96 MiB volume gets a 98 MiB disk: 1 MiB in front, where the primary partition table lies,
  // and 1 MiB behind, which leaves room for GPT's backup table.
  const uint64_t bytes = std::filesystem::file_size(volume);
  const std::string disk = machine.makeImage(name, bytes + 2 * kMiB);
  // Start sector 2048 x 512 bytes is 1 MiB, the very place where dd's seek=1 puts the volume with
  // bs=1M below. If one of the two changes, the other must follow, or the partition no longer
  // begins at the volume's first byte.
  EXPECT_EQ(vctest::runTool({"sgdisk", "-n1:2048:+" + std::to_string(bytes / 512) , "-t1:0700", disk}).status, 0);
  // Without notrunc, dd would cut the image at the seek point and lose the backup table at its
  // end. With sparse, zero blocks are skipped rather than written, which relies on the new image
  // reading as zeros there.
  EXPECT_EQ(vctest::runTool({"dd", "if=" + volume, "of=" + disk, "bs=1M", "seek=1", "conv=notrunc,sparse",
                             "status=none"})
                .status,
            0);
  // Attached last, once the table and the volume's bytes are in the image file.
  const std::string id = machine.attach(disk);
  EXPECT_FALSE(id.empty());
  return "/dev/" + id + "s1";
}

// cryptsetup's key slots: protection ("passphrase", "recovery passphrase",
// "startup key") to the GUIDs protected so, upper case.
std::map<std::string, std::set<std::string>> cryptsetupSlots(const std::string& image) {
  // The exit status is not looked at: a failed dump yields no match and so an empty map, which the
  // caller's check for exactly one passphrase slot turns into a failure.
  const auto dump = vctest::runTool({"cryptsetup", "bitlkDump", image});
  std::map<std::string, std::set<std::string>> slots;
  // The Protection line must follow the GUID line directly, so a GUID printed for something other
  // than a key slot is not picked up. The last group stops at the line's end because it takes only
  // lower-case letters and spaces.
  static const std::regex slot("GUID:\\s*([0-9a-fA-F-]{36})\\s*\\n\\s*Protection:\\s*VMK protected with ([a-z ]+)");
  for (auto it = std::sregex_iterator(dump.out.begin(), dump.out.end(), slot); it != std::sregex_iterator(); ++it) {
    std::string g = (*it)[1];
    // Upper case lets the caller compare with the facade's identifiers as plain text.
    std::transform(g.begin(), g.end(), g.begin(), ::toupper);
    slots[(*it)[2]].insert(g);
  }
  return slots;
}

TEST(BitLockerFacade, DeviceModelQueries) {
  vctest::MacsimMachine machine(vctest::MacsimMachine::Kind::Empty);
  vctest::TempDir dir;
  const auto& f = vctest::bitlocker::fixture("bitlk-aes-xts-128");
  const auto& key = vctest::bitlocker::fixture("bitlk-aes-xts-128-startup-key");
  const std::string path = attachAsPartition(machine, f.path, "xts.img");
  const std::string keyPath = attachAsPartition(machine, key.path, "key.img");
  vctest::bitlocker::makeNtfsWithFiles(dir / "ntfs.img", 8 * kMiB);
  const std::string plain = attachAsPartition(machine, dir / "ntfs.img", "ntfs.img");

  // 77 is a value no query here is expected to give, so reading 0 afterwards proves that the call
  // stored a code, even when its answer is false.
  int64_t code = 77;
  EXPECT_TRUE(BitLockerOperation::isBitLockerVolume(path, &code));
  EXPECT_EQ(code, 0);
  code = 77;
  EXPECT_FALSE(BitLockerOperation::isBitLockerVolume(plain, &code));
  EXPECT_EQ(code, 0);
  code = 77;
  // A device that does not exist counts as "not BitLocker" with code 0, not as an error.
  EXPECT_FALSE(BitLockerOperation::isBitLockerVolume("/dev/disk9s1", &code));
  EXPECT_EQ(code, 0);
  // Cuts the "s1" off the path to ask for a partition 7 that the disk does not have, and passes no
  // place for the code, which must be accepted.
  EXPECT_FALSE(BitLockerOperation::isBitLockerVolume(path.substr(0, path.size() - 2) + "s7", nullptr));

  for (const auto& [device, image, mask] :
       {std::tuple{path, f.path, uint64_t(0x14)}, std::tuple{keyPath, key.path, uint64_t(0x16)}}) {
    SCOPED_TRACE(device);
    // Drops the five characters of "/dev/": the identifier and protector queries are given the
    // bare name, whereas isBitLockerVolume gets the full path.
    const std::string id = device.substr(5);
    code = 77;
    const auto text = BitLockerOperation::getBitLockerVolumeID(id, &code);
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(text.has_value());
    const auto json = nlohmann::json::parse(*text);
    auto slots = cryptsetupSlots(image);
    // Has to be fatal, since the next line dereferences the set's first element.
    ASSERT_EQ(slots["passphrase"].size(), 1u);
    EXPECT_EQ(json.value("passphrase", ""), *slots["passphrase"].begin()) << *text;
    // The facade lists startup-key protectors under "recovery_passphrase" together with the
    // recovery passwords, so cryptsetup's two groups are merged before comparing. Sets make the
    // order of the list irrelevant.
    std::set<std::string> others = slots["recovery passphrase"];
    others.insert(slots["startup key"].begin(), slots["startup key"].end());
    std::set<std::string> listed;
    for (const auto& r : json.value("recovery_passphrase", nlohmann::json::array())) listed.insert(r.get<std::string>());
    EXPECT_EQ(listed, others) << *text;
    EXPECT_EQ(BitLockerOperation::getBitLockerProtectorType(id), mask);
  }
  // A plain NTFS volume still gets an identifier text, but protector type 0. An absent disk also
  // gives 0, so that value alone does not tell the two apart.
  EXPECT_TRUE(BitLockerOperation::getBitLockerVolumeID(plain.substr(5), nullptr).has_value());
  EXPECT_EQ(BitLockerOperation::getBitLockerProtectorType(plain.substr(5)), 0u);
  EXPECT_EQ(BitLockerOperation::getBitLockerProtectorType("disk9s1"), 0u);
}

TEST(BitLockerFacade, CredentialChecks) {
  const auto& f = vctest::bitlocker::fixture("bitlk-aes-cbc-128");
  BitLockerOperation op;
  // The image file is given directly, without a simulated disk: a plain path is accepted as a
  // volume too.
  op.setVolume(f.path);
  struct Case {
    std::optional<std::string> password, recovery;
    bool recoveryCheck;
    int64_t code;
  };
  // Wrong, over-long and empty passwords share one code, while a wrong recovery password has its
  // own. The recovery text of ones is well formed, since every group must be a multiple of 11 and
  // 111111 = 11 x 10101, so it is merely wrong for this volume.
  const Case cases[] = {
      {f.password, {}, false, 0},
      {"not the password", {}, false, -0x1030002},
      {std::string(255, 'p'), {}, false, -0x1030002},
      {"", {}, false, -0x1030002},
      {{}, f.recovery, true, 0},
      {{}, "111111-111111-111111-111111-111111-111111-111111-111111", true, -0x1030003},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.password.value_or("") + c.recovery.value_or(""));
    // One operation serves all the cases, so both credentials are set each time; the absent one
    // overwrites what the case before left behind.
    op.setPassword(c.password);
    op.setRecoveryPassword(c.recovery);
    int64_t code = 77;
    if (c.recoveryCheck) {
      op.checkRecoveryPassword(&code);
    } else {
      op.checkPassword(&code);
    }
    EXPECT_EQ(code, c.code);
  }
  // The code starts at 0 here because a failure is expected, so an untouched value would show.
  op.setVolume("/tmp/no such volume");
  int64_t code = 0;
  op.checkPassword(&code);
  EXPECT_EQ(code, -0x1030006);

  // The interface thread's form: the key stretch runs elsewhere.
  op.setVolume(f.path);
  // Needed again, because the last case of the table left the password unset.
  op.setPassword(f.password);
  std::promise<std::pair<int64_t, std::thread::id>> answer;
  op.checkPasswordAsync([&](int64_t c) { answer.set_value({c, std::this_thread::get_id()}); });
  // Blocks until the callback has run. The promise lives in this frame and is captured by
  // reference, so the test must not leave before the answer has come.
  const auto [asyncCode, thread] = answer.get_future().get();
  EXPECT_EQ(asyncCode, 0);
  EXPECT_NE(thread, std::this_thread::get_id());
}

// The reports of one turn-off.
struct Reports {
  // Guards `values`, since reports may come from a thread other than the test's.
  std::mutex m;
  std::vector<std::pair<int, unsigned>> values;
  // Declared after the mutex and the list, and so destroyed before them: its callback uses both.
  CTaskProgress progress{100, nullptr, CTaskProgressTiming{0, 0, 500}};
  // The callback keeps `this`, so the object must stay where it was built; the mutex member
  // already rules out copying and moving.
  Reports() {
    progress.SetCallback(this, [](void* self, TASK_PROGRESSTYPE, int32_t value, uint32_t code) {
      auto* r = static_cast<Reports*>(self);
      std::lock_guard lock(r->m);
      r->values.emplace_back(value, code);
    });
  }
  // The first final value: the task base passes no report after it.
  std::pair<int, unsigned> last() {
    // With 2, 45, 100 this gives the 100. Without any final value it gives {0, 0}, which matches
    // no result the tests expect.
    std::lock_guard lock(m);
    for (const auto& v : values) {
      if (v.first == 100 || v.first < 0) return v;
    }
    return {0, 0};
  }
  bool saw(int value) {
    std::lock_guard lock(m);
    return std::any_of(values.begin(), values.end(), [&](const auto& v) { return v.first == value; });
  }
};

// Keeps a plain NTFS image as the reference and attaches an encrypted copy of it as a partition.
// `dir` must stay declared before `original`, whose initializer uses it.
struct TurnOffMachine {
  // Large enough for a pass of a few steps, each of which reports progress.
  static constexpr uint64_t kVolume = 96 * kMiB;
  vctest::MacsimMachine machine{vctest::MacsimMachine::Kind::Empty};
  vctest::TempDir dir;
  std::string original = dir / "original.img", password = "facade turn-off";
  std::string device, backing;
  uint64_t offset = 0;
  TurnOffMachine() {
    vctest::bitlocker::makeNtfsWithFiles(original, kVolume);
    const std::string volume = dir / "volume.img";
    vctest::copySparse(original, volume);
    EXPECT_TRUE(vctest::bitlocker::turnOn(volume, password).finished());
    device = attachAsPartition(machine, volume, "disk.img");
    // Finds where the partition lies inside the disk image file, so that tests can read its bytes
    // without going through the simulated device.
    const auto window = machine.window(device);
    backing = window->backingPath;
    offset = window->offset;
  }
  // The partition's bytes.
  std::string extract(const std::string& name) {
    const std::string out = dir / name;
    // dd counts in whole MiB: an offset of 1048576 becomes skip=1, and the 96 MiB volume count=96.
    // A partition that did not start on a MiB boundary would be read from the wrong place.
    vctest::runTool({"dd", "if=" + backing, "of=" + out, "bs=1M", "skip=" + std::to_string(offset / kMiB),
                     "count=" + std::to_string(kVolume / kMiB), "status=none"});
    return out;
  }
  // Verb and device must occur in the same recorded call. The verb is matched as a substring, so
  // "mount" would also be found in "unmount".
  bool calledWith(const std::string& verb) {
    for (const auto& c : machine.calls()) {
      if (c.dump().find(verb) != std::string::npos && c.dump().find(device) != std::string::npos) return true;
    }
    return false;
  }
};

TEST(BitLockerFacade, TurnOffThroughTheDevicePath) {
  TurnOffMachine m;
  BitLockerOperation op;
  op.setVolume(m.device);
  op.setPassword(m.password);
  op.setRecoveryPassword(std::string("ignored when a password is given"));
  Reports r;
  op.decrypt(&r.progress);
  EXPECT_EQ(r.last(), (std::pair<int, unsigned>{100, 0x3003}));
  // Values closer than the progress object's throttle may be held back.
  EXPECT_TRUE(r.saw(2));
  // Starting from 0 and demanding strictly greater values rejects repeats as well as steps back.
  // Reports from 10 to 90 belong to the decryption pass, and at least two of them must get through
  // the throttle.
  int pass = 0, previous = 0;
  for (const auto& [value, code] : r.values) {
    EXPECT_GT(value, previous);
    previous = value;
    if (value >= 10 && value <= 90) ++pass;
    if (value != 100) EXPECT_EQ(code, 0x2003u) << value;
  }
  EXPECT_GE(pass, 2);
  EXPECT_TRUE(m.calledWith("unmount"));
  EXPECT_TRUE(m.calledWith("mountDisk"));
  const std::string plain = m.extract("plain.img");
  // Equal hashes cover the whole partition, so the places where BitLocker kept its own data must
  // also be back to what the file system had there.
  EXPECT_EQ(sha256File(plain), sha256File(m.original));
  EXPECT_EQ(vctest::runTool({"ntfscat", plain, "big.bin"}).out, vctest::bitlocker::bigFile());
}

// The task hands every credential, empty ones as empty texts: with only a
// startup-key file, the run tries it after the parse and the empty checks.
TEST(BitLockerFacade, TurnOffWithAStartupKeyFile) {
  const auto& f = vctest::bitlocker::fixture("bitlk-aes-xts-128-startup-key");
  vctest::TempDir dir;
  const std::string volume = dir / "volume.img";
  // The fixtures are read-only and decryption works in place, so a copy is used. The copy inherits
  // the read-only mode, hence the write permission given next.
  std::filesystem::copy_file(f.path, volume);
  std::filesystem::permissions(volume, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  BitLockerOperation op;
  op.setVolume(volume);
  op.setPassword(std::string());
  op.setRecoveryPassword(std::string());
  op.setBekFile(vctest::bitlocker::startupKeyPath());
  Reports r;
  op.decrypt(&r.progress);
  EXPECT_EQ(r.last(), (std::pair<int, unsigned>{100, 0x3003}));
  EXPECT_EQ(sha256File(volume), f.sha256);
}

TEST(BitLockerFacade, TurnOffFailuresWriteNothing) {
  TurnOffMachine m;
  // One hash of the entire disk image, partition table included, is compared after all four
  // failures, so a stray write by any of them shows.
  const std::string before = sha256File(m.backing);
  {
    SCOPED_TRACE("wrong password");
    BitLockerOperation op;
    op.setVolume(m.device);
    op.setPassword(std::string("wrong"));
    Reports r;
    op.decrypt(&r.progress);
    // The wrong password is noticed only after the step that reports 2, whereas the mounted volume
    // below fails before that step.
    EXPECT_TRUE(r.saw(2));
    EXPECT_EQ(r.last(), (std::pair<int, unsigned>{-0x1030002, 0x3003}));
    EXPECT_FALSE(m.calledWith("mountDisk"));
  }
  {
    SCOPED_TRACE("still mounted");
    BitLockerOperation::Environment env;
    env.isMounted = [](const std::string&) { return true; };
    BitLockerOperation op(env);
    op.setVolume(m.device);
    op.setPassword(m.password);
    Reports r;
    op.decrypt(&r.progress);
    EXPECT_EQ(r.last(), (std::pair<int, unsigned>{-0x1030005, 0x3003}));
    EXPECT_FALSE(r.saw(2));
  }
  {
    SCOPED_TRACE("no such volume");
    BitLockerOperation op;
    op.setVolume(std::string("/dev/disk9s1"));
    op.setPassword(m.password);
    Reports r;
    op.decrypt(&r.progress);
    EXPECT_EQ(r.last(), (std::pair<int, unsigned>{-0x1030006, 0x3003}));
  }
  {
    SCOPED_TRACE("no credential");
    BitLockerOperation op;
    op.setVolume(m.device);
    Reports r;
    op.decrypt(&r.progress);
    // Without any credential the run ends silently: not even a failure is reported.
    EXPECT_TRUE(r.values.empty());
  }
  EXPECT_EQ(sha256File(m.backing), before);
}

// The disk tool's own answer decides: a volume it still lists as mounted
// after the unmount is never written.
TEST(BitLockerFacade, AMountedVolumeIsNeverWritten) {
  vctest::MacsimMachine machine(vctest::MacsimMachine::Kind::Empty);
  vctest::TempDir dir;
  vctest::bitlocker::makeNtfsWithFiles(dir / "ntfs.img", 8 * kMiB);
  const std::string device = attachAsPartition(machine, dir / "ntfs.img", "ntfs.img");
  machine.run("diskutil", {"mount", device});
  // If the mount had not worked, the test would prove nothing, so this is fatal.
  ASSERT_NE(machine.run("diskutil", {"info", device}).out.find("/Volumes/"), std::string::npos);
  machine.injectFault("diskutil", {"unmount"}, 1, "Volume failed to unmount: in use");
  const std::string backing = machine.window(device)->backingPath;
  // Hashed after the mount, so that only what the turn-off does can make a difference. The volume
  // is plain NTFS, yet the expected code is the one for "mounted": that check comes before the
  // volume's format matters.
  const std::string before = sha256File(backing);
  BitLockerOperation op;
  op.setVolume(device);
  op.setPassword(std::string("whatever"));
  Reports r;
  op.decrypt(&r.progress);
  EXPECT_EQ(r.last(), (std::pair<int, unsigned>{-0x1030005, 0x3003}));
  EXPECT_EQ(sha256File(backing), before);
}

TEST(BitLockerFacade, AStoppedTurnOffReadsTheSameAndGoesOnLater) {
  TurnOffMachine m;
  const std::string expected = sha256File(m.original);
  BitLockerOperation op;
  op.setVolume(m.device);
  op.setPassword(m.password);
  Reports r;
  // Replaces the callback that Reports installed. It captures `op` by reference, so `op` has to
  // exist for as long as reports can arrive. The inner block releases the mutex before stop(),
  // because a report made from within stop() on the same thread would otherwise deadlock.
  r.progress.SetCallback(&r, [&](void*, TASK_PROGRESSTYPE, int32_t value, uint32_t code) {
    {
      std::lock_guard lock(r.m);
      r.values.emplace_back(value, code);
    }
    if (value >= 20) op.stop();  // from the pass's own thread, as a stop would arrive
  });
  op.decrypt(&r.progress);
  EXPECT_EQ(r.last(), (std::pair<int, unsigned>{-0x1030004, 0x3003}));
  const std::string stopped = m.extract("stopped.img");
  // Makes sure that the stop came in time; a finished volume would pass the next check without
  // testing a partly decrypted one.
  EXPECT_NE(sha256File(stopped), expected);
  EXPECT_EQ(vctest::bitlocker::readerSha256(stopped, Credential{Credential::Kind::Password, m.password}), expected);

  // A fresh operation has no memory of the first run, so the point to go on from has to come from
  // the volume itself.
  BitLockerOperation again;
  again.setVolume(m.device);
  again.setPassword(m.password);
  Reports r2;
  again.decrypt(&r2.progress);
  EXPECT_EQ(r2.last(), (std::pair<int, unsigned>{100, 0x3003}));
  EXPECT_EQ(sha256File(m.extract("plain.img")), expected);
}

TEST(BitLockerFacade, TheMonitorPauseRunsOffTheCallersThread) {
  // `order` needs no lock: the two callbacks are expected one after the other, and the future
  // hands over a copy made once both have run.
  std::promise<std::vector<std::string>> done;
  std::vector<std::string> order;
  const auto caller = std::this_thread::get_id();
  BitLockerOperation::startTurnOffAsync(
      [&] { order.push_back(std::this_thread::get_id() == caller ? "pause on caller" : "pause"); },
      [&] {
        order.push_back("start");
        done.set_value(order);
      });
  EXPECT_EQ(done.get_future().get(), (std::vector<std::string>{"pause", "start"}));
}

}  // namespace
