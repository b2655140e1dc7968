/*
 * Stores the identifier and locked flag, then lets Run choose the unmount command under a paused
 * monitor and refresh the cached record after a success.
 */
#include "LogicalLayer/TaskModule/DiskManVolumeUnMount.h"

namespace {

constexpr int32_t kCacheOpUnmount = 14;

}  // namespace

DiskManVolumeUnMount::DiskManVolumeUnMount(DiskTaskEnvironment env) : DiskManTask(std::move(env), kUnmountFailed) {}

bool DiskManVolumeUnMount::AddParameters(int32_t key, const TaskParam& value, int64_t* /*errCode*/) {
  if (key == 0 && value.text()) m_strVolumeIdentifer = *value.text();
  if (key == 1) m_isLocked = value.flag().value_or(m_isLocked);
  return true;
}

DiskManTask::Outcome DiskManVolumeUnMount::Run() {
  MonitorPause pause(m_deviceModule);
  if (!m_strVolumeIdentifer) return Settled(false, kUnmountFailed);
  const std::string& id = *m_strVolumeIdentifer;
  auto op = m_env.MakeVolumeOp();
  // The flag picks the command here: true takes the encrypted unmount, false, also the default,
  // the plain one.
  const bool ok = m_isLocked ? op->unmount_encrypted(id) : op->unmount(id);
  if (ok) RefreshVolume(kCacheOpUnmount, id);
  return Settled(ok, kUnmountFailed);
}
