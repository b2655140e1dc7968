/*
 * Collects the identifier, new name and file-system name, then passes the name through the FAT
 * rule where it applies before renaming. The cached volume record is refreshed only after a
 * successful rename.
 */
#include "LogicalLayer/TaskModule/DiskManVolumeRename.h"

#include "LogicalLayer/TaskModule/FatNameRule.h"

namespace {

constexpr int32_t kCacheOpRename = 15;

}  // namespace

DiskManVolumeRename::DiskManVolumeRename(DiskTaskEnvironment env) : DiskManTask(std::move(env), kRenameFailed) {}

bool DiskManVolumeRename::AddParameters(int32_t key, const TaskParam& value, int64_t* /*errCode*/) {
  if (!value.text()) return true;
  if (key == 0) m_strVolumeIdentifer = *value.text();
  if (key == 1) m_strNewName = *value.text();
  if (key == 2) m_strSrcFsName = *value.text();
  return true;
}

DiskManTask::Outcome DiskManVolumeRename::Run() {
  MonitorPause pause(m_deviceModule);
  if (!m_strVolumeIdentifer) return Settled(false, kRenameFailed);
  std::optional<std::string> name = m_strNewName;
  // The rule needs a name to work on; when none was given, the empty optional goes to rename as it
  // is.
  if (name && FatNameRule::AppliesToCurrentFileSystem(m_strSrcFsName.value_or(""))) {
    name = FatNameRule::Apply(*name);
    // Nothing has been renamed yet, so this end skips the settle wait.
    if (!name) return {kFatNameRefused, false, false};
  }
  const std::string& id = *m_strVolumeIdentifer;
  const bool ok = m_env.MakeVolumeOp()->rename(id, name);
  if (ok) RefreshVolume(kCacheOpRename, id);
  return Settled(ok, kRenameFailed);
}
