/*
 * Checks the target and method as parameters arrive, then runs the wipe on the task's thread:
 * pause the monitor, unmount, overwrite, mount again where due, resume, report. A failed unmount
 * skips the wipe but still resumes the monitor and ends in End. The engine lives on TaskFunc's
 * stack; m_wiper lends it to Stop under m_lock, and the stop flag covers the time before it
 * exists.
 */
#include "LogicalLayer/TaskModule/DiskWipe/DiskWipe.h"

#include <regex>

#include "FuncLayer/DiskParse/DiskTool.h"
#include "FuncLayer/Log/OcLog.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "LogicalLayer/DeviceModule/VolumeItem.h"

namespace {

constexpr TASK_PROGRESSTYPE kReport = TASK_PROGRESSTYPE_ABSOLUTE;

bool refuse(int64_t* errCode, uint32_t code) {
  // Widened before the sign changes: code 1 becomes -1, whereas negating the unsigned value would
  // give 4294967295.
  if (errCode) *errCode = -static_cast<int64_t>(code);
  return false;
}

bool isWholeDisk(const std::string& identifier) {
  static const std::regex pattern("^disk[0-9]+$");
  return std::regex_match(identifier, pattern);
}

}  // namespace

DiskWipe::DiskWipe() : DiskWipe(Environment{}) {}

// The base is built before m_env, so the clock is read from env before env is moved.
DiskWipe::DiskWipe(Environment env) : ParameterTask(env.progressClock), m_env(std::move(env)) {}

DiskWipe::~DiskWipe() = default;

bool DiskWipe::AddParameters(int32_t key, const TaskParam& value, int64_t* errCode) {
  if (key == 0) {
    std::string id = value.optionalText().value_or("");
    // Searching back from position 0 tests only the start: "/dev/disk4s2" becomes "disk4s2".
    if (id.rfind("/dev/", 0) == 0) id = id.substr(5);
    if (!VerifyTarget(id, errCode)) return false;
    m_target = id;
    return true;
  }
  if (key == 1) {
    // A missing number becomes -1. A refused position also clears a method chosen earlier, while a
    // refused target leaves the earlier one in place.
    m_method = WipeMethods::FromIndex(value.number().value_or(-1));
    return m_method ? true : refuse(errCode, DiskWiper::kUnknownMethod);
  }
  if (key == 2) {
    m_freeSpace = value.number().value_or(0) != 0;
    return true;
  }
  return true;
}

bool DiskWipe::VerifyTarget(const std::string& identifier, int64_t* errCode) const {
  // The repeated group admits nested slices such as "disk3s1s1". The whole text must match, so
  // nothing else reaches the disk tool or the device path.
  static const std::regex pattern("^disk[0-9]+(s[0-9]+)*$");
  if (!std::regex_match(identifier, pattern)) return refuse(errCode, DiskWiper::kNoTarget);
  if (!m_device) return true;  // the engine's own guard still stands
  // A volume counts as the physical disk that holds it, so the running
  // system's container and its volumes count as the system disk. The flag
  // is a disk's: asked for a volume it answers "unknown, so protected",
  // which would refuse every volume. A volume of no known disk is refused.
  const std::string disk = m_device->GetDiskIdById(0, identifier).value_or(identifier);
  if (m_device->GetRunningSystemFlagById(disk)) {
    return refuse(errCode, DiskWiper::kRunningSystem);
  }
  return true;
}

bool DiskWipe::RunDiskTool(const std::vector<std::string>& args) const {
  return m_env.diskTool ? m_env.diskTool(args) : DiskTool::Run(args);
}

bool DiskWipe::Unmount() const {
  // Cleared first, so a whole disk or a volume that was not mounted leaves MountAgain nothing to
  // do.
  m_wasMounted = false;
  if (isWholeDisk(m_target)) return RunDiskTool({"unmountDisk", m_target});
  if (m_device) {
    const auto volume = m_device->GetVolumeItemById(m_target);
    const auto& info = volume ? volume->GetBaseInfo() : nullptr;
    if (info && info->mountPoint.value_or("").empty()) return true;
  }
  m_wasMounted = RunDiskTool({"unmount", m_target});
  return m_wasMounted;
}

// A free-space wipe leaves the volume and its files: it comes back as it was.
void DiskWipe::MountAgain() const {
  // Runs after a failed or stopped wipe too; a mount that fails is only logged and does not change
  // the wipe's result.
  if (m_freeSpace && m_wasMounted && !RunDiskTool({"mount", m_target})) {
    OcLog::Info("wipe of " + m_target + ": the volume could not be mounted again");
  }
}

bool DiskWipe::TaskFunc() {
  DiskWiper::Result result;
  if (m_target.empty() || !m_method) {
    result.code = DiskWiper::kNoTarget;
    result.text = DiskWiper::CodeText(result.code);
    End(result);
    return false;
  }
  OcLog::Info("wipe " + std::string(m_freeSpace ? "the free space of " : "") + m_target + " with " +
              std::string(WipeMethods::Name(*m_method)));
  if (m_device) m_device->PauseDevMonitor2();
  DiskWiper wiper(m_env.wiper);
  {
    std::lock_guard lock(m_lock);
    m_wiper = &wiper;
  }
  // Stop sets the flag before it takes the lock, so a stop either finds the published engine or is
  // seen here; neither order loses it.
  if (m_stop.load()) wiper.Stop();
  if (!Unmount()) {
    result.code = DiskWiper::kUnmountFailed;
    result.text = DiskWiper::CodeText(result.code);
  } else {
    const auto scope = m_freeSpace ? DiskWiper::Scope::FreeSpace : DiskWiper::Scope::Whole;
    result = wiper.Wipe("/dev/" + m_target, *m_method, [this](const DiskWiper::Progress& p) {
      // Held at 99 because 100 means the end: 99.7 is cut to 99 and 100 is capped to 99.
      m_progress->SetAbsoluteValue(kReport, std::min(99, static_cast<int>(p.percent)), static_cast<unsigned>(p.pass));
    }, scope);
    MountAgain();
  }
  {
    std::lock_guard lock(m_lock);
    // Cleared before the engine goes out of scope, so a late Stop finds null and not a dead
    // object.
    m_wiper = nullptr;
  }
  if (m_device) m_device->ResumeDevMonitor();
  End(result);
  return result.ok();
}

void DiskWipe::End(const DiskWiper::Result& result) {
  {
    std::lock_guard lock(m_lock);
    // Stored before the final report, so whoever reacts to that report can already read result().
    m_result = result;
  }
  if (result.ok()) {
    m_progress->SetAbsoluteValue(kReport, 100, static_cast<unsigned>(result.passes));
    return;
  }
  OcLog::Info("wipe of " + m_target + " failed: " + result.text);
  // The failure screen names the write the disk did not take.
  if (!result.writeError.empty()) SetFailureReason(result.writeError);
  m_progress->SetAbsoluteValue(kReport, -static_cast<int>(result.code), static_cast<unsigned>(result.passReached));
}

void DiskWipe::Stop() {
  m_stop.store(true);
  // Held during the call below, which keeps TaskFunc from clearing the pointer and ending the
  // engine meanwhile.
  std::lock_guard lock(m_lock);
  if (m_wiper) m_wiper->Stop();
}

std::optional<DiskWiper::Result> DiskWipe::result() const {
  std::lock_guard lock(m_lock);
  return m_result;
}
