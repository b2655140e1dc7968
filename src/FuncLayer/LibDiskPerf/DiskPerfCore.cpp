// DiskPerfCore: creation, the run's lifecycle, the preparation, the stop and
// the report. The steps are in DiskPerfSteps.cpp, the parsing in
// DiskPerfParse.cpp, the volume list in DiskPerfVolumeList.cpp.
#include "FuncLayer/LibDiskPerf/DiskPerfCore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "Platform/Paths.h"
#include "FuncLayer/LibDevMan/TwkCoreService.h"
#include "FuncLayer/LibDevMan/TwkDiskDevice.h"
#include "FuncLayer/Log/OcLog.h"
#include "fmt/format.h"

namespace {

struct SizeRow {
  const char* text;
  uint64_t bytes;
};

// Must stay 64 bits wide: 8192 * MiB is 2^33, which would wrap to 0 in 32-bit arithmetic.
constexpr uint64_t MiB = 1u << 20;
constexpr SizeRow kSizes[] = {{"16MB", 16 * MiB},    {"32MB", 32 * MiB},    {"64MB", 64 * MiB},
                              {"128MB", 128 * MiB},  {"256MB", 256 * MiB},  {"512MB", 512 * MiB},
                              {"1GB", 1024 * MiB},   {"2GB", 2048 * MiB},   {"4GB", 4096 * MiB},
                              {"8GB", 8192 * MiB}};

std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

// Follows links, so a link to a folder counts as a folder; an error such as a missing path gives
// false.
bool isFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The tool that ships with the application: the system's fio here.
std::string defaultToolPath() {
  for (const char* path : {"/usr/bin/fio", "/usr/local/bin/fio"}) {
    if (::access(path, X_OK) == 0) return path;
  }
  return "fio";
}

// Joins a thread unless it is the calling one (a callback may start the next run).
void reap(std::thread& thread) {
  if (!thread.joinable()) return;
  // A thread cannot join itself. This happens when the preparation callback calls
  // startDiskPerfDetect, which reaps the very thread it runs on.
  if (thread.get_id() == std::this_thread::get_id()) thread.detach();
  else thread.join();
}

// A stale entry of our own name goes first; a link is removed, never followed.
bool clearTestFilePlace(const std::string& path) {
  struct stat st {};
  // An absent entry is a success, since the place is already free. Folders, devices and the like
  // are refused rather than removed.
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return false;
  return ::unlink(path.c_str()) == 0;
}

}  // namespace

DiskPerfCore::DiskPerfCore() : toolFullPath_(defaultToolPath()) { resetParams(); }

DiskPerfCore::~DiskPerfCore() {
  // Set before the locks are taken, so that whoever holds or gets them next sees the stop. The
  // tool is then cancelled and the waits are woken, or the joins below would last as long as the
  // running step.
  m_bUserStopped = true;
  {
    std::lock_guard lock(lock_);
    if (stepCancel_) *stepCancel_ = true;
    // Dropped here so that a stop job which has not yet copied it ends without calling back into a
    // screen that may be going away.
    pStopSpeedTestCallBack = nullptr;
  }
  {
    std::lock_guard lock(stepLock_);
    stepCv_.notify_all();
  }
  // A stop job uses the members and takes the thread handles itself, so it has to be over before
  // the rest is torn down.
  stopJobs_.wait();
  stopParseResultThread();
  reapThreads();
  // Comes after the joins, because a preparation still running could create the file again.
  doSpeedTestClean();
}

std::string DiskPerfCore::toolFullPath() const {
  std::lock_guard lock(settingsLock_);
  return toolFullPath_;
}

void DiskPerfCore::setToolFullPath(const std::string& path) {
  std::lock_guard lock(settingsLock_);
  toolFullPath_ = path;
}

void DiskPerfCore::setTimings(const DiskPerfTimings& timings) {
  std::lock_guard lock(settingsLock_);
  timings_ = timings;
}

void DiskPerfCore::initEnvironment(PrepareCallback prepare, ProgressCallback progress, RealTimeCallback realTime,
                                   ResultCallback result) {
  {
    std::lock_guard lock(lock_);
    pBlockPrepareResult = std::move(prepare);
    pBlockProgress = std::move(progress);
    pBlockRealResult = std::move(realTime);
    pBlockResult = std::move(result);
  }
  repairShmSegment();
}

void DiskPerfCore::setPStopSpeedTestCallBack(StopCallback callback) {
  std::lock_guard lock(lock_);
  pStopSpeedTestCallBack = std::move(callback);
}

// Clears m_bUserStopped, so both start methods call it only after reapThreads: an old thread that
// had not yet seen the stop would otherwise carry on. testFilePath_ and unlockedMountPoint_ are
// kept.
void DiskPerfCore::resetParams() {
  curElapseTime_ = 0;
  curTaskStatus_ = 0;
  curTaskStep_ = 1;
  {
    std::lock_guard lock(lock_);
    for (auto& r : stepResults_) r.reset();
  }
  m_bUserStopped = false;
  m_bStopParse = false;
}

bool DiskPerfCore::busy() const { return preparing_.load() || running_.load(); }

// Moves the handles out under threadsLock_ and joins without it, so nobody waits for the lock
// during a long join. Moved-from or unused handles are not joinable and reap skips them.
void DiskPerfCore::reapThreads() {
  std::thread prepare, run, parse;
  {
    std::lock_guard lock(threadsLock_);
    prepare = std::move(pPrePareThread);
    run = std::move(runThread_);
    parse = std::move(pParsePerDataThread);
  }
  reap(prepare);
  reap(run);
  reap(parse);
}

bool DiskPerfCore::checkTaskParamValid(const DiskPerfTaskParam* param) {
  // Both start methods dereference the entry and moutPointPath without another test, so these
  // checks must stay ahead of them. An encrypted volume may pass with an empty path, but not with
  // an absent one.
  if (!param || !param->diskPerfEntry || !param->diskPerfEntry->moutPointPath) return false;
  if (param->diskPerfEntry->bEncrypted) return true;  // may still need its unlock
  return isFolder(*param->diskPerfEntry->moutPointPath);
}

uint64_t DiskPerfCore::getFileSizeFromStr(const std::string& text) {
  // Matching ignores case and looks for the table's text anywhere in the input: "512mb" gives
  // 536870912 bytes, while "1 GB" with a space matches nothing and gives 16 MiB.
  const std::string wanted = upper(text);
  uint64_t bytes = 16 * MiB;
  for (const SizeRow& row : kSizes) {
    if (wanted.find(row.text) != std::string::npos) bytes = row.bytes;
  }
  return bytes;
}

std::optional<std::string> DiskPerfCore::getTestFilePath(const DiskPerfTaskParam& param) {
  if (!param.diskPerfEntry) return std::nullopt;
  const std::string mountPoint = param.diskPerfEntry->moutPointPath.value_or("");
  if (mountPoint.empty()) return std::nullopt;  // never the file system's root by accident
  std::string folder = mountPoint;
  if (mountPoint == "/") {
    // The start-up volume is the simulated machine's: its user's home lies
    // in the machine folder, never in the host user's own home.
    folder = vc::Paths::machineUserHome();
    if (!vc::Paths::makeFolders(folder)) return std::nullopt;
  }
  // For a volume at /Volumes/Data this gives /Volumes/Data/tarnwick_disk_perf.data.
  return folder + "/" + kTestFileName;
}

int64_t DiskPerfCore::convertUIErrorCode(int64_t code) {
  if (code == 0) return 0x01060000;
  // Step 3 becomes -(0x01060000 + 3), that is -0x01060003. Zero maps to a positive code, and a
  // value outside 0 to 5 shares -0x01060006.
  if (code >= 1 && code <= 5) return -(0x01060000 + code);
  return -0x01060006;
}

std::optional<std::string> DiskPerfCore::testFilePath() const {
  std::lock_guard lock(lock_);
  return testFilePath_;
}

std::optional<DiskPerfResult> DiskPerfCore::stepResult(int32_t step) const {
  if (step < 1 || step > 4) return std::nullopt;
  std::lock_guard lock(lock_);
  return stepResults_[step - 1];
}

std::optional<std::string> DiskPerfCore::resolveMountPoint(const std::string& identifier) const {
  auto info = TwkDiskDevice().getDiskInfo(identifier);
  std::string mountPoint = info ? info->string("MountPoint").value_or("") : "";
  if (mountPoint.empty()) return std::nullopt;
  return mountPoint;
}

bool DiskPerfCore::startPrepareTask(const DiskPerfTaskParam& param) {
  if (!checkTaskParamValid(&param)) return false;
  stopJobs_.wait(std::chrono::seconds(30));  // a stop still under way finishes first
  // The wait above is bounded, so the flags are tested after it and not assumed to be clear.
  if (busy()) return false;
  reapThreads();
  resetParams();
  DiskPerfTaskParam run = param;
  DiskPerfEntry& entry = *run.diskPerfEntry;
  if (entry.bEncrypted && entry.moutPointPath->empty()) {
    const std::string id = entry.diskIdentifer.value_or("");
    // A failed unlock does not end the preparation, as the volume may be open already. The mount
    // point lookup decides: if it finds none, the path stays empty and doPrepareingJob reports
    // false.
    if (!DiskPerfCore::decryptDiskVolume(id, entry.decrptPwd.value_or(""))) {
      OcLog::Info(fmt::format("diskSpeedTest decryptDiskVolume failed, the disk: {} may aready dectyped.", id));
    }
    // The unlock mounted it somewhere: test there, never in an empty path.
    if (auto mountPoint = resolveMountPoint(id)) {
      entry.moutPointPath = *mountPoint;
      std::lock_guard lock(lock_);
      unlockedMountPoint_ = {id, *mountPoint};
    }
  }
  {
    std::lock_guard lock(lock_);
    curTaskParam = run;
  }
  // Raised before the thread exists, so a second start right after this one already finds the
  // engine busy.
  preparing_ = true;
  std::lock_guard lock(threadsLock_);
  pPrePareThread = std::thread([this, run] {
    doPrepareingJob(run);
    preparing_ = false;
  });
  return true;
}

bool DiskPerfCore::decryptDiskVolume(const std::string& identifier, const std::string& password) {
  return TwkDiskDevice::decryptVolume(identifier, password);
}

bool DiskPerfCore::doPrepareingJob(DiskPerfTaskParam param) {
  PrepareCallback callback;
  DiskPerfTimings timings;
  {
    std::lock_guard lock(lock_);
    callback = pBlockPrepareResult;
  }
  {
    std::lock_guard lock(settingsLock_);
    timings = timings_;
  }
  // Shared exit for every outcome the caller should hear of. It stays silent once a stop was asked
  // for, because then the stop callback is the answer.
  auto report = [&](bool prepared) {
    if (callback && !m_bUserStopped) callback(prepared);
    return prepared;
  };
  const auto path = getTestFilePath(param);
  if (!path) {
    OcLog::Info("Create File failed: the volume has no mount point");
    return report(false);
  }
  {
    std::lock_guard lock(lock_);
    // Stored before the file is created, so that doSpeedTestClean knows what to delete however the
    // preparation ends.
    testFilePath_ = *path;
  }
  const uint64_t size = getFileSizeFromStr(param.strTestDataLen);
  // O_EXCL and O_NOFOLLOW make the open fail if something appears at the path after it was
  // cleared, instead of writing into it. Mode 0600 keeps the file to its owner.
  const int fd = clearTestFilePlace(*path)
                     ? ::open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)
                     : -1;
  if (fd < 0) {
    OcLog::Info(fmt::format("Create File failed: {} ({})", *path, std::strerror(errno)));
    return report(false);
  }
  const std::vector<char> block(kBlockBytes, '1');
  // The sizes of the table are whole multiples of kBlockBytes, so the file ends exactly at size:
  // "16MB" takes 16 writes.
  for (uint64_t written = 0; written < size; written += kBlockBytes) {
    const ssize_t n = ::write(fd, block.data(), block.size());
    // Tested before the write's result, so a write that fails during a stop ends quietly and is
    // not reported as a failure.
    if (m_bUserStopped) {
      ::close(fd);
      ::unlink(path->c_str());
      OcLog::Info(fmt::format("Prepareing {}, User Canceld", *path));
      return false;
    }
    // A short write counts as a failure too, for example when the volume fills up.
    if (n != static_cast<ssize_t>(block.size())) {
      OcLog::Info(fmt::format("Create File failed: {}", *path));
      ::close(fd);
      ::unlink(path->c_str());
      return report(false);
    }
    std::this_thread::sleep_for(timings.blockPause);
  }
  // Some file systems report a delayed write error only at close, so the file counts as written
  // only after this succeeds.
  if (::close(fd) != 0) {
    OcLog::Info(fmt::format("Create File failed: {}", *path));
    ::unlink(path->c_str());
    return report(false);
  }
  std::unique_lock wait(stepLock_);
  // Sleeps for prepareSettle, but a stop ends it early through the predicate.
  stepCv_.wait_for(wait, timings.prepareSettle, [this] { return m_bUserStopped.load(); });
  // Released here because report calls out, and callbacks must not run under an engine lock.
  wait.unlock();
  if (m_bUserStopped) {
    ::unlink(path->c_str());
    return false;
  }
  return report(true);
}

bool DiskPerfCore::startDiskPerfDetect(const DiskPerfTaskParam& param) {
  if (!checkTaskParamValid(&param)) return false;
  stopJobs_.wait(std::chrono::seconds(30));
  // Looks at running_ alone, since the preparation callback may start the run while preparing_ is
  // still true. A preparation on another thread is waited for in reapThreads.
  if (running_.load()) return false;
  reapThreads();
  resetParams();
  DiskPerfTaskParam run = param;
  {
    std::lock_guard lock(lock_);
    // The screen's record of an unlocked volume still has no mount point.
    DiskPerfEntry& entry = *run.diskPerfEntry;
    if (entry.moutPointPath->empty() && unlockedMountPoint_ && unlockedMountPoint_->first == entry.diskIdentifer) {
      entry.moutPointPath = unlockedMountPoint_->second;
    }
    curTaskParam = run;
  }
  clearRealTimeDataQueue();  // nothing of a stopped run reaches this one
  running_ = true;
  std::lock_guard lock(threadsLock_);
  pParsePerDataThread = std::thread([this] { parseResultAndUpdate(); });
  // running_ falls only after runSteps returns, so a new start is refused until the run's last
  // callback is over.
  runThread_ = std::thread([this] {
    runSteps();
    running_ = false;
  });
  return true;
}

bool DiskPerfCore::stopDiskPerfDetect() {
  // The flag goes up before lock_ is taken. runStep tests it under the same lock when it publishes
  // stepCancel_, so either it sees the stop or the code below finds its cancel flag.
  m_bUserStopped = true;
  {
    std::lock_guard lock(lock_);
    if (stepCancel_) *stepCancel_ = true;
  }
  {
    std::lock_guard lock(stepLock_);
    stepCv_.notify_all();  // wakes the progress ticks and the preparation's pause
  }
  // Entered before the job is queued, so a start that follows immediately already waits for it.
  stopJobs_.enter();
  vc::Dispatch::global().async([this] {
    stopSecondHalf();
    stopJobs_.leave();
  });
  return true;
}

void DiskPerfCore::stopSecondHalf() {
  std::thread prepare, run, parse;
  {
    std::lock_guard lock(threadsLock_);
    prepare = std::move(pPrePareThread);
    run = std::move(runThread_);
  }
  // The run thread is joined while the parse thread still works, as its drainStep waits for an
  // answer from there. Both writers are gone before the file is deleted below.
  reap(run);
  reap(prepare);
  stopParseResultThread();
  {
    std::lock_guard lock(threadsLock_);
    parse = std::move(pParsePerDataThread);
  }
  reap(parse);
  doSpeedTestClean();
  // Also clears the failed status 2 of an earlier step, so the engine is idle when the stop
  // callback arrives.
  curTaskStatus_ = 0;
  curTaskStep_ = 1;
  StopCallback callback;
  {
    std::lock_guard lock(lock_);
    callback = pStopSpeedTestCallBack;
  }
  if (callback) callback(true);
}

void DiskPerfCore::doSpeedTestClean() {
  const auto path = testFilePath();
  if (!path) return;
  // A missing file is no error: several paths clean up, and the stored path outlives the file.
  if (::unlink(path->c_str()) != 0 && errno != ENOENT) {
    OcLog::Error(fmt::format("delete speed test cache file failed: {}", *path));
  }
}

// Copies the results and parameters under lock_ and writes the report without it. The next start,
// even of a preparation, clears the results, so a report has to be saved before that.
bool DiskPerfCore::saveDiskPerfReprot(const std::string& folder, const DiskPerReport::SaveCallback& callback) {
  DiskPerReport::Results results;
  DiskPerfTaskParam param;
  {
    std::lock_guard lock(lock_);
    for (size_t i = 0; i < results.size(); ++i) results[i] = stepResults_[i];
    param = curTaskParam;
  }
  reportmaker.InitReportParams(param, results);
  return reportmaker.SaveReportToFile(folder, callback);
}
