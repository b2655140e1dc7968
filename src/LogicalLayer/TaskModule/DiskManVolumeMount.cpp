/*
 * Keeps the mount parameters until Run, which pauses the monitor, mounts with or without the
 * password and refreshes the cached volume record after a success.
 */
#include "LogicalLayer/TaskModule/DiskManVolumeMount.h"

namespace {

constexpr int32_t kCacheOpMount = 12;

}  // namespace

DiskManVolumeMount::DiskManVolumeMount(DiskTaskEnvironment env) : DiskManTask(std::move(env), kMountFailed) {}

bool DiskManVolumeMount::AddParameters(int32_t key, const TaskParam& value, int64_t* /*errCode*/) {
  switch (key) {
    case 0:
      if (value.text()) m_strVolumeIdentifer = *value.text();
      break;
    case 1:
      m_isLocked = value.flag().value_or(m_isLocked);
      break;
    case 2:
      if (value.text()) m_strPwd = *value.text();
      break;
    default:
      break;
  }
  return true;
}

DiskManTask::Outcome DiskManVolumeMount::Run() {
  // Declared first so that it is destroyed last: the monitor stays paused through the mount and
  // the cache refresh.
  MonitorPause pause(m_deviceModule);
  // Catches an identifier that never arrived; an empty text counts as given and goes on to the
  // mount call.
  if (!m_strVolumeIdentifer) return Settled(false, kMountFailed);
  const std::string& id = *m_strVolumeIdentifer;
  auto op = m_env.MakeVolumeOp();
  const bool ok = m_isLocked ? op->mount(id, m_strPwd) : op->mount(id);
  if (ok) RefreshVolume(kCacheOpMount, id);
  return Settled(ok, kMountFailed);
}
