#include "LogicalLayer/TaskModule/Clone/MacOsClone.h"

#include <limits>

#include "FuncLayer/LibOsClone/OsClone.h"
#include "FuncLayer/Log/OcLog.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "LogicalLayer/DeviceModule/DiskItem.h"

namespace {

constexpr int32_t kDevTypeDisk = 2;

std::string identifierOf(const std::string& devicePath) {
  return devicePath.rfind("/dev/", 0) == 0 ? devicePath.substr(5) : devicePath;
}

bool refuse(int64_t* errCode, int32_t code) {
  if (errCode) *errCode = code;
  return false;
}

}  // namespace

MacOsClone::MacOsClone(CloneTaskEnvironment env) : m_env(std::move(env)) {}

MacOsClone::~MacOsClone() = default;

bool MacOsClone::AddParameters(int32_t key, const TaskParam& value, int64_t* errCode) {
  const std::string text = value.optionalText().value_or("");
  if (key == 0) {
    if (!VerifySrc(text, errCode)) return false;
    m_strSrc = text;
    return true;
  }
  if (key == 1) {
    if (!VerifyTgt(text, errCode)) return false;
    if (!m_env.Power().checkDeviceStability(text)) return refuse(errCode, kNotStable);
    m_strTgt = text;
  }
  return true;
}

bool MacOsClone::VerifySrc(const std::string& devicePath, int64_t* errCode) {
  if (!m_deviceModule || !m_deviceModule->GetMacSystemFlagById(identifierOf(devicePath))) return refuse(errCode, kNoMacOs);
  return true;
}

bool MacOsClone::VerifyTgt(const std::string& devicePath, int64_t* errCode) {
  if (!m_deviceModule) return refuse(errCode, kNoTarget);
  const std::string id = identifierOf(devicePath);
  const uint64_t used = m_deviceModule->GetDevUsedSizeByid(identifierOf(m_strSrc));
  const uint64_t size = m_deviceModule->GetDevSizeById(kDevTypeDisk, id);
  // All bits set: the model does not hold the source.
  if (m_strSrc.empty() || used == 0 || used == std::numeric_limits<uint64_t>::max()) {
    OcLog::Error("souce disk not found: " + m_strSrc);
    return refuse(errCode, kNoSource);
  }
  if (size == 0) {
    OcLog::Error("dest disk not found " + devicePath);
    return refuse(errCode, kNoTarget);
  }
  if (used > size) {
    OcLog::Error("dest disk space not enough " + devicePath);
    return refuse(errCode, kTargetTooSmall);
  }
  const auto disk = m_deviceModule->GetDiskItemById(id);
  if (disk && disk->GetHasNFSRunning()) return refuse(errCode, kTargetNfs);
  return true;
}

bool MacOsClone::TaskFunc() {
  auto engine = std::make_shared<OsClone>(m_env.osClone);
  engine->initEnvironment(m_progress.get());
  {
    std::lock_guard lock(m_engineLock);
    m_osClone = engine;
  }
  // The engine's own thread carries the clone on: the task runs until it ends.
  return engine->startOSClone(m_strTgt, HoldRunning());
}

void MacOsClone::Stop() {
  std::shared_ptr<OsClone> engine;
  {
    std::lock_guard lock(m_engineLock);
    engine = m_osClone;
  }
  if (engine) engine->stopOSClone();
}
