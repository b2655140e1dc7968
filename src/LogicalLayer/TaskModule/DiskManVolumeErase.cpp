/*
 * Stores the erase parameters as they arrive and checks them only in Run, which sends APFS
 * personalities to EraseApfs and the others to a plain erase by name. The physical disk is looked
 * up first, because both the encrypted erase and the cache refresh afterwards need it.
 */
#include "LogicalLayer/TaskModule/DiskManVolumeErase.h"

#include <strings.h>

#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "LogicalLayer/TaskModule/FatNameRule.h"

namespace {

constexpr int32_t kCacheOpErase = 16;

bool equalsIgnoringCase(const std::string& a, const char* b) { return ::strcasecmp(a.c_str(), b) == 0; }

bool isApfsPersonality(const std::string& personality) {
  return equalsIgnoringCase(personality, "apfs") || equalsIgnoringCase(personality, "apfsx") ||
         equalsIgnoringCase(personality, "apfsi");
}

}  // namespace

DiskManVolumeErase::DiskManVolumeErase(DiskTaskEnvironment env) : DiskManTask(std::move(env), kEraseFailed) {}

bool DiskManVolumeErase::AddParameters(int32_t key, const TaskParam& value, int64_t* /*errCode*/) {
  if (key == 3) {
    // A value that is no flag keeps the earlier setting and is still accepted.
    m_bEncrypted = value.flag().value_or(m_bEncrypted);
    return true;
  }
  const auto* text = value.text();
  if (!text) return true;
  switch (key) {
    case 0: m_strVolumeIdentifer = *text; break;
    case 1: m_strVolumeName = *text; break;
    case 2: m_strFsFormat = *text; break;
    case 4: m_strPwd = *text; break;
    case 5: m_strPwdHint = *text; break;
    default: break;
  }
  return true;
}

DiskManTask::Outcome DiskManVolumeErase::Run() {
  // Without a device model the disk identifier keeps its initial empty value, and the refresh at
  // the end is skipped.
  if (m_deviceModule) {
    m_strPhyDiskIdentifer = m_deviceModule->getPhyDiskIdentiferByVolumeId(m_strVolumeIdentifer).value_or("");
  }
  MonitorPause pause(m_deviceModule);
  auto op = m_env.MakeVolumeOp();
  bool ok = false;
  if (isApfsPersonality(m_strFsFormat)) {
    ok = EraseApfs(*op);
  } else {
    std::optional<std::string> name = m_strVolumeName;
    if (FatNameRule::AppliesToPersonality(m_strFsFormat)) {
      name = FatNameRule::Apply(m_strVolumeName);
      // Leaves before any erase call, so there is no change to settle for; the destructor of pause
      // still resumes the monitor.
      if (!name) return {kFatNameRefused, false, false};
    }
    ok = op->erase(m_strVolumeIdentifer, m_strFsFormat, *name);
  }
  if (ok && !m_strPhyDiskIdentifer.empty()) RefreshDisk(kCacheOpErase, m_strPhyDiskIdentifer);
  return Settled(ok, kEraseFailed);
}

bool DiskManVolumeErase::EraseApfs(TwkVolumeOp& op) const {
  if (!m_bEncrypted) return op.erase(m_strVolumeIdentifer, m_strFsFormat, m_strVolumeName);
  // The encrypted erase takes a case flag instead of a personality: "APFSX" gives true, "apfs" and
  // "apfsi" give false.
  const bool caseSensitive = equalsIgnoringCase(m_strFsFormat, "apfsx");
  return op.erase(m_strVolumeIdentifer, m_strVolumeName, m_strPwd, m_strPwdHint, caseSensitive,
                  m_strPhyDiskIdentifer);
}
