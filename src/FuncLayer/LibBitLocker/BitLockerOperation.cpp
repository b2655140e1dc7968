/*
 * Answers questions about BitLocker volumes, checks passwords and recovery passwords, and runs the
 * turn-off that gives a volume back its plain file system. A query or check opens the device
 * through a BitLockerManagerAdapter, whose openVolume() must come before the engine is asked, and
 * the adapter closes everything when it leaves scope. The turn-off uses BitLockerControl instead,
 * in a fixed order: verify, unmount, confirm the unmount, hand over a credential, open, resume or
 * decrypt, mount. The instance's properties are copied out under one mutex that is released before
 * slow work, which lets stop() reach a run in progress. Failures leave as codes through errCode or
 * the progress object.
 */
#include "FuncLayer/LibBitLocker/BitLockerOperation.h"

#include <nlohmann/json.hpp>

#include <cstring>
#include <exception>
#include <regex>
#include <vector>

#include "FuncLayer/LibBitLocker/BitLockerControl.h"
#include "FuncLayer/LibBitLocker/BitLockerManager.h"
#include "FuncLayer/LibBitLocker/VolumeDevice.h"
#include "FuncLayer/LibBitLocker/volume/VolumeException.h"
#include "FuncLayer/Log/OcLog.h"
#include "FuncLayer/Public/TwkShellQuote.h"
#include "FuncLayer/Public/TwkShellRun.h"
#include "FuncLayer/Task/CTaskProgress.h"
#include "Platform/DeviceNodes.h"
#include "Platform/Dispatch.h"
#include "Platform/SystemLog.h"

namespace bitlocker {

namespace {

// The longest key text a protector record holds with its terminating zero.
constexpr size_t kMaxKeyText = sizeof(protector_t::key) - 1;

// Null stands for the shared table. The adapter's constructor and BitLockerOperation::nodes() both
// pass through here, so neither hands on a null pointer.
const vc::DeviceNodes* orShared(const vc::DeviceNodes* nodes) { return nodes ? nodes : &vc::DeviceNodes::shared(); }

// /dev/disk2, /dev/rdisk2s1 and /dev/disk3s1s1 match; /dev/disk and /tmp/a.img do not. The pattern
// is static because compiling a regex is costly, so it is built on the first call only.
bool isMacDevicePath(const std::string& path) {
  static const std::regex pattern("^/dev/r?disk[0-9]+(s[0-9]+)*$");
  return std::regex_match(path, pattern);
}

// Also sets the code to 0, so a success path further on has nothing to write.
void warnWithoutCode(int64_t* errCode) {
  if (errCode) {
    *errCode = 0;
  } else {
    vc::SystemLog::write("Warning: BitLocker errCode is nil");
  }
}

// Callers may pass a null errCode; error paths write through here and need no test of their own.
void setCode(int64_t* errCode, int64_t code) {
  if (errCode) *errCode = code;
}

bool runCommand(const std::string& line) { return TwkShellRun::ExecuteCommand(line); }

// Mounted unless the disk tool says it has no mount point; paths that are
// no device of the machine (image files) have none.
bool mountedByDiskTool(const std::string& devicePath) {
  if (!isMacDevicePath(devicePath)) return false;
  const auto info = TwkShellRun::DoCommand("diskutil info -plist " + TwkShellQuote::word(devicePath));
  // No answer, an answer that is not a dictionary, or one with an Error entry counts as mounted.
  // decrypt() then refuses to write, instead of writing beneath a file system that may still be
  // there.
  if (!info || !info->isDict() || info->has("Error")) return true;
  return !info->string("MountPoint").value_or("").empty();
}

}  // namespace

// Works in two parses: the first reads the protectors and shows whether the volume opens without a
// key, the second tries the key that was put into the records in between.
bool CheckProtectorKey(BitLockerManager& engine, const std::string& key, protector_type_t kind) {
  const bool ok = engine.ParserBitLocker();
  if (key.empty()) return ok;
  if (ok) return true;
  // The keys are known (a clear key) but the volume cannot be served: the key
  // is still checked against its own protectors, so that what follows
  // reports the volume's fault, not a wrong key.
  const bool keyKnown = !engine.metadata().fvek_key().empty();
  // Every protector of the kind gets the key: records are found by kind,
  // never by their place among the others.
  const uint64_t count = engine.GetProtectorsCount(kind);
  // The key must be shorter than kMaxKeyText, so of an array of N bytes at most N - 2 are filled
  // and zeros remain behind the text. With a longer key, or no protector of the kind, nothing is
  // handed over and the result is that of a parse without the key.
  if (count == 0 || key.size() >= kMaxKeyText) return engine.ParserBitLocker();
  std::vector<protector_t> records(count);
  std::memset(records.data(), 0, records.size() * sizeof(protector_t));
  engine.GetProtectors(kind, records.data(), records.size());
  for (auto& r : records) {
    if (r.kind != kind) continue;
    // Clearing the whole array leaves no tail of older key text behind a shorter key, and supplies
    // the terminating zero that the copy below does not bring.
    std::memset(r.key, 0, sizeof r.key);
    std::memcpy(r.key, key.data(), key.size());
    engine.SetProcessProtectorKey(r);
  }
  const bool parsed = engine.ParserBitLocker();
  return keyKnown ? engine.metadata().handed_key_opened(kind) : parsed;
}

// --- BitLockerManagerAdapter ---

BitLockerManagerAdapter::BitLockerManagerAdapter(std::string devicePath, const vc::DeviceNodes* nodes)
    : engine_(std::make_unique<BitLockerManager>()), path_(std::move(devicePath)), nodes_(orShared(nodes)) {}

BitLockerManagerAdapter::~BitLockerManagerAdapter() { closeVolume(); }

void BitLockerManagerAdapter::openVolume() {
  device_.open(path_, nodes_, false);
  // A device that did not open leaves -1, which the engine refuses with a
  // read exception.
  if (engine_) engine_->SetVolume(device_.descriptor(), device_.offset(), device_.length());
}

void BitLockerManagerAdapter::closeVolume() {
  // The engine was given the device's raw descriptor, so it has to go before the descriptor is
  // closed. With engine_ null the queries answer -1, false or 0 and do not touch the device.
  engine_.reset();
  device_.close();
}

int BitLockerManagerAdapter::IsBitLockerEncrypted() {
  if (!engine_) return -1;
  try {
    const int status = engine_->GetBitLockerStatus();
    // A volume paused midway, in either direction, still counts as BitLocker. Every other status
    // gives 0, while -1 is kept for a question that could not be answered.
    return status == BitLockerManager::kStatusBitLocker || status == BitLockerManager::kStatusPausedEncrypting ||
                   status == BitLockerManager::kStatusPausedDecrypting
               ? 1
               : 0;
  } catch (...) {
    return -1;
  }
}

// Exceptions of the engine pass through here, unlike in the other queries;
// BitLockerOperation::check() catches them and reports kOpenFailed.
bool BitLockerManagerAdapter::checkValid(const std::string& key, protector_type_t kind) {
  return engine_ && CheckProtectorKey(*engine_, key, kind);
}

bool BitLockerManagerAdapter::getBitLockerVolumeID(std::string& out) {
  if (!engine_) return false;
  try {
    // The result is ignored on purpose: listing the protectors takes the records the parse reads,
    // not an opened volume.
    engine_->ParserBitLocker();
    const uint64_t count = engine_->GetProtectorsCount(PROTECTOR_ALL);
    std::vector<protector_t> records(count);
    // An empty vector may return a null data(), which memset must not be given even for a length
    // of zero.
    if (count) std::memset(records.data(), 0, records.size() * sizeof(protector_t));
    engine_->GetProtectors(PROTECTOR_ALL, records.data(), records.size());
    nlohmann::json object = nlohmann::json::object();
    nlohmann::json recovery = nlohmann::json::array();
    for (const auto& r : records) {
      // The length is bounded by the array, so an identifier that fills it without a terminating
      // zero is not read past its end.
      const std::string id(r.identifier, strnlen(r.identifier, sizeof r.identifier));
      // Startup keys and recovery passwords share one list, while the password is a single entry
      // where a later record replaces an earlier one. A password P with recovery passwords R1 and
      // R2 gives "passphrase": "P" and "recovery_passphrase": ["R1", "R2"].
      if (r.kind == PROTECTOR_EXTERNAL_KEY || r.kind == PROTECTOR_RECOVERY_PASSWORD) recovery.push_back(id);
      if (r.kind == PROTECTOR_PASSWORD) object["passphrase"] = id;
    }
    // The list is left out when empty, so a volume with none of these protectors yields the text
    // {}, which is not empty and still counts as an answer.
    if (!recovery.empty()) object["recovery_passphrase"] = recovery;
    out = object.dump(2);
    vc::SystemLog::write("JSON String: " + out);
    return true;
  } catch (...) {
    return false;
  }
}

uint64_t BitLockerManagerAdapter::getBitLockerProtectorType() {
  if (!engine_) return 0;
  // Kinds are combined by OR: a password and two recovery passwords give 0x10 | 0x4 = 0x14, which
  // the log shows as 20. If reading the protectors throws, the mask is still 0, the same answer as
  // for a volume with none of these kinds.
  uint64_t mask = 0;
  try {
    engine_->ParserBitLocker();
    const uint64_t count = engine_->GetProtectorsCount(PROTECTOR_ALL);
    std::vector<protector_t> records(count);
    if (count) std::memset(records.data(), 0, records.size() * sizeof(protector_t));
    engine_->GetProtectors(PROTECTOR_ALL, records.data(), records.size());
    for (const auto& r : records) {
      if (r.kind == PROTECTOR_EXTERNAL_KEY) mask |= 0x2;
      if (r.kind == PROTECTOR_RECOVERY_PASSWORD) mask |= 0x4;
      if (r.kind == PROTECTOR_PASSWORD) mask |= 0x10;
    }
    OcLog::Info("getBitLockerProtectorType Secussful! volume: " + path_ + " type is " + std::to_string(mask));
  } catch (...) {
    OcLog::Error("getBitLockerProtectorType failed! volume: " + path_);
  }
  return mask;
}

// --- BitLockerOperation ---

BitLockerOperation::BitLockerOperation() : BitLockerOperation(Environment{}) {}

BitLockerOperation::BitLockerOperation(Environment environment) : env_(std::move(environment)) {
  // Empty hooks get their defaults here, because calling an empty std::function throws; the
  // methods below can then call both without a test.
  if (!env_.execute) env_.execute = runCommand;
  if (!env_.isMounted) env_.isMounted = mountedByDiskTool;
}

BitLockerOperation::~BitLockerOperation() = default;

// Passing nullopt withdraws a value. verifyParameter() treats a property as missing only then; an
// empty string still counts as set.
void BitLockerOperation::setVolume(std::optional<std::string> v) {
  std::lock_guard lock(m_);
  volume_ = std::move(v);
}
void BitLockerOperation::setPassword(std::optional<std::string> v) {
  std::lock_guard lock(m_);
  password_ = std::move(v);
}
void BitLockerOperation::setRecoveryPassword(std::optional<std::string> v) {
  std::lock_guard lock(m_);
  recoveryPassword_ = std::move(v);
}
void BitLockerOperation::setBekFile(std::optional<std::string> v) {
  std::lock_guard lock(m_);
  bekFile_ = std::move(v);
}
std::optional<std::string> BitLockerOperation::volume() const {
  std::lock_guard lock(m_);
  return volume_;
}

const vc::DeviceNodes* BitLockerOperation::nodes() const { return orShared(env_.nodes); }

bool BitLockerOperation::isBitLockerVolume(const std::string& devicePath, int64_t* errCode,
                                           const vc::DeviceNodes* nodes) {
  warnWithoutCode(errCode);
  try {
    BitLockerManagerAdapter adapter(devicePath, nodes);
    adapter.openVolume();
    const int r = adapter.IsBitLockerEncrypted();
    OcLog::Info("isBitLockerVolume volume:" + devicePath + " is bitlocker volume " + std::to_string(r));
    if (r == 1) return true;
    // Only an unanswered status query sets a code, here 0x1003000 - 1. An exception, for instance
    // from a device that did not open, returns false and leaves the code at 0.
    if (r == -1) setCode(errCode, kErrCodeBegin + r);
    return false;
  } catch (const std::exception& e) {
    OcLog::Info(std::string("isBitLockerVolume  ") + e.what() + " volume:" + devicePath);
  } catch (...) {
    OcLog::Info("isBitLockerVolume  volume:" + devicePath);
  }
  return false;
}

std::optional<std::string> BitLockerOperation::getBitLockerVolumeID(const std::string& identifier, int64_t* errCode,
                                                                    const vc::DeviceNodes* nodes) {
  warnWithoutCode(errCode);
  try {
    // Identifiers come bare, so disk2s1 becomes /dev/disk2s1; isBitLockerVolume() takes the full
    // path instead.
    BitLockerManagerAdapter adapter("/dev/" + identifier, nodes);
    adapter.openVolume();
    std::string out;
    if (!adapter.getBitLockerVolumeID(out) || out.empty()) return std::nullopt;
    return out;
  } catch (const std::exception& e) {
    OcLog::Error(std::string("getBitLockerVolumeID  ") + e.what());
  } catch (...) {
    OcLog::Error("getBitLockerVolumeID");
  }
  // After an exception the result is an empty string, while a query that failed gives nullopt: a
  // caller has to test for both. Neither case puts a code other than 0 into errCode.
  return std::string();
}

uint64_t BitLockerOperation::getBitLockerProtectorType(const std::string& identifier, const vc::DeviceNodes* nodes) {
  try {
    BitLockerManagerAdapter adapter("/dev/" + identifier, nodes);
    adapter.openVolume();
    return adapter.getBitLockerProtectorType();
  } catch (const std::exception& e) {
    OcLog::Error(std::string("getBitLockerProtectorType  ") + e.what());
  } catch (...) {
    OcLog::Error("getBitLockerProtectorType");
  }
  return 0;
}

bool BitLockerOperation::volumeExistsAtPath(const std::string& path) const {
  return VolumeDevice::exists(path, nodes());
}

// An unset password becomes an empty key, which passes only if the volume opens without one. The
// lock is released before the device is touched, so setters and stop() do not wait for the key
// stretch.
void BitLockerOperation::check(int64_t* errCode, bool recovery) {
  warnWithoutCode(errCode);
  std::unique_lock lock(m_);
  const std::string path = volume_.value_or("");
  const std::string key = (recovery ? recoveryPassword_ : password_).value_or("");
  lock.unlock();
  // Asked before the open, so that a volume that has gone is reported as kVolumeMissing and not as
  // one that failed to open.
  if (!volumeExistsAtPath(path)) {
    vc::SystemLog::write("Volume does not exist");
    setCode(errCode, -kVolumeMissing);
    return;
  }
  try {
    BitLockerManagerAdapter adapter(path, nodes());
    adapter.openVolume();
    const bool ok = recovery ? adapter.checkRecoveryPassword(key) : adapter.checkPassword(key);
    if (!ok) setCode(errCode, recovery ? -kIncorrectRecoveryKey : -kIncorrectPassword);
  } catch (const std::exception& e) {
    OcLog::Error(std::string("BitLockerOperation check  ") + e.what());
    setCode(errCode, -kOpenFailed);
  } catch (...) {
    OcLog::Error("BitLockerOperation check");
    setCode(errCode, -kOpenFailed);
  }
}

void BitLockerOperation::checkPassword(int64_t* errCode) { check(errCode, false); }
void BitLockerOperation::checkRecoveryPassword(int64_t* errCode) { check(errCode, true); }
void BitLockerOperation::checkBEK(int64_t* errCode) { warnWithoutCode(errCode); }

namespace {
// A copy of the facade's state: the job must not depend on the facade's life.
void checkOnGlobalQueue(const BitLockerOperation::Environment& env, std::optional<std::string> volume,
                        std::optional<std::string> password, std::optional<std::string> recovery, bool isRecovery,
                        std::function<void(int64_t)> done) {
  vc::Dispatch::global().async([env, volume = std::move(volume), password = std::move(password),
                                recovery = std::move(recovery), isRecovery, done = std::move(done)] {
    // The copy has its own mutex and properties, so values set on the original later do not reach
    // a queued check. env.nodes is copied as a bare pointer, so that table must outlive the job.
    BitLockerOperation copy(env);
    copy.setVolume(volume);
    copy.setPassword(password);
    copy.setRecoveryPassword(recovery);
    int64_t code = 0;
    if (isRecovery) {
      copy.checkRecoveryPassword(&code);
    } else {
      copy.checkPassword(&code);
    }
    if (done) done(code);
  });
}
}  // namespace

void BitLockerOperation::checkPasswordAsync(std::function<void(int64_t)> done) {
  // All three values are read under one lock, so the job gets a set that belonged together at one
  // moment.
  std::unique_lock lock(m_);
  auto v = volume_, p = password_, r = recoveryPassword_;
  lock.unlock();
  checkOnGlobalQueue(env_, std::move(v), std::move(p), std::move(r), false, std::move(done));
}

void BitLockerOperation::checkRecoveryPasswordAsync(std::function<void(int64_t)> done) {
  std::unique_lock lock(m_);
  auto v = volume_, p = password_, r = recoveryPassword_;
  lock.unlock();
  checkOnGlobalQueue(env_, std::move(v), std::move(p), std::move(r), true, std::move(done));
}

void BitLockerOperation::startTurnOffAsync(std::function<void()> pauseMonitor, std::function<void()> start) {
  // Both calls sit in one job, which is what guarantees their order: start() begins only after
  // pauseMonitor() has returned.
  vc::Dispatch::global().async([pauseMonitor = std::move(pauseMonitor), start = std::move(start)] {
    if (pauseMonitor) pauseMonitor();
    if (start) start();
  });
}

// The result only says how the command ended. decrypt() does not build on it and asks isMounted()
// afterwards.
bool BitLockerOperation::unmount(const std::string& devicePath) {
  return env_.execute("diskutil unmount force " + TwkShellQuote::word(devicePath));
}

// mountDisk works on the whole disk, so other volumes on it may be mounted as well.
bool BitLockerOperation::mount(const std::string& devicePath) {
  return env_.execute("diskutil mountDisk " + TwkShellQuote::word(devicePath));
}

// Does its own reporting, so decrypt() just returns on false. A missing volume name or credential
// goes to the log alone; a device that is gone also ends the progress with -0x1030006.
bool BitLockerOperation::verifyParameter(CTaskProgress* progress) {
  std::unique_lock lock(m_);
  const auto volume = volume_;
  const bool credential = password_ || recoveryPassword_;
  lock.unlock();
  if (!progress) {
    OcLog::Error("BitLockerOperation  pProcess is null!");
    return false;
  }
  if (!volume) {
    OcLog::Error("BitLockerOperation  volume is null!");
    return false;
  }
  if (!credential) {
    OcLog::Error("BitLockerOperation  neither password nor recovery password");
    return false;
  }
  if (!volumeExistsAtPath(*volume)) {
    OcLog::Error("BitLockerOperation  " + *volume + " not exist");
    progress->SetAbsoluteValue(TASK_PROGRESSTYPE_ABSOLUTE, int(-kVolumeMissing), kStepFinal);
    return false;
  }
  return true;
}

void BitLockerOperation::setFailureReason(std::function<void(const std::string&)> hear) {
  std::lock_guard lock(m_);
  failureReason_ = std::move(hear);
}

void BitLockerOperation::stop() {
  std::lock_guard lock(m_);
  // The flag stays set, so a stop that comes before decrypt() has registered its run still takes
  // effect. It is never cleared: a later decrypt() on the same instance is aborted as well.
  stopAsked_ = true;
  // Calling abort() under the lock keeps the run alive meanwhile, since decrypt() needs the same
  // mutex to clear run_ before its run is destroyed.
  if (run_) run_->abort();
}

void BitLockerOperation::decrypt(CTaskProgress* progress) {
  // Declared outside the try block so that it outlives the Forget guard below, which clears run_
  // first on every way out.
  BitLockerControl run(nodes());
  // Takes the positive constant and negates it: fail(kOpenFailed) reports -0x1030005.
  auto fail = [&](int64_t code) {
    if (progress) progress->SetAbsoluteValue(TASK_PROGRESSTYPE_ABSOLUTE, int(-code), kStepFinal);
  };
  std::unique_lock lock(m_);
  const std::string volume = volume_.value_or("");
  const std::string password = password_.value_or(""), recovery = recoveryPassword_.value_or("");
  const std::string bek = bekFile_.value_or("");
  const auto failureReason = failureReason_;
  // verifyParameter() locks m_ itself and std::mutex is not recursive, so holding on here would
  // deadlock; stop() would also be shut out for the whole run.
  lock.unlock();
  try {
    if (!verifyParameter(progress)) return;
    unmount(volume);
    // Nothing is written while the volume is mounted: the file system above
    // would overwrite what the pass writes.
    if (env_.isMounted(volume)) {
      OcLog::Error("BitLockerOperation  " + volume + " is still mounted: not turning BitLocker off");
      return fail(kOpenFailed);
    }
    run.setVolume(volume);
    // Just one credential is handed over: the password wins over the recovery password, and that
    // over the key file.
    if (!password.empty()) {
      run.setPassword(password);
    } else if (!recovery.empty()) {
      run.setRecoveryPassword(recovery);
    } else if (!bek.empty()) {
      run.setBEK(bek);
    }
    run.setProcess(progress);
    if (!run.isOpened()) return fail(kOpenFailed);
    // Registering the run and testing the flag happen under one lock. A stop() before this point
    // leaves stopAsked_ set, one after it finds run_, so none falls in between.
    lock.lock();
    run_ = &run;
    if (stopAsked_) run.abort();
    lock.unlock();
    // Clears run_ on return and on exception alike, so stop() cannot reach a run that is being
    // destroyed. It locks m_ itself, which is why the lock is released just above.
    struct Forget {
      BitLockerOperation* op;
      ~Forget() {
        std::lock_guard guard(op->m_);
        op->run_ = nullptr;
      }
    } forget{this};

    // An earlier turn-off may have been cut short in its last stage. If that is finished here,
    // nothing is left to decrypt, and parsing and decryption are skipped.
    if (!run.resumeReturnToFileSystem()) {
      if (!run.parseBitLocker()) return fail(kProtectorNotSupported);
      bool reported = false;
      if (!run.decryption(&reported)) {
        // When the run has already given its final report, a second one from here would overwrite
        // the code it sent.
        if (!reported) fail(kUnknown);
        return;
      }
    } else {
      OcLog::Info("BitLockerOperation  finished a return to the file system left by an earlier turn-off");
    }
    // Mounted before the final report, so whoever hears 100 finds the mount already tried. A mount
    // that fails does not change the result, as the decryption is complete.
    mount(volume);
    progress->SetAbsoluteValue(TASK_PROGRESSTYPE_ABSOLUTE, 100, kStepFinal);
  } catch (const std::exception& e) {
    vc::SystemLog::write(std::string("Exception: ") + e.what());
    OcLog::Error(std::string("BitLockerOperation decrypt  ") + e.what());
    const auto* notTaken = dynamic_cast<const volume::DiskWriteException*>(&e);
    if (notTaken && failureReason) failureReason(notTaken->systemWords());
    // A drive pulled out during the run shows up as an ordinary exception; looking for the path
    // again tells that case from a fault of a volume still present.
    fail(volumeExistsAtPath(volume) ? kOpenFailed : kVolumeMissing);
  } catch (...) {
    OcLog::Error("BitLockerOperation decrypt  " + volume);
    fail(kUnknown);
  }
}

}  // namespace bitlocker
