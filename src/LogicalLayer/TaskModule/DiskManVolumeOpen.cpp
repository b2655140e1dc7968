/*
 * Checks the mount point twice, once when the parameter arrives and again in Run, since the volume
 * can go away in between. Run changes no disk, so it neither pauses the monitor nor asks for the
 * settle wait.
 */
#include "LogicalLayer/TaskModule/DiskManVolumeOpen.h"

#include "FuncLayer/Log/OcLog.h"

DiskManVolumeOpen::DiskManVolumeOpen(DiskTaskEnvironment env) : DiskManTask(std::move(env), kSuccess) {}

bool DiskManVolumeOpen::AddParameters(int32_t key, const TaskParam& value, int64_t* errCode) {
  if (key != 0) return true;
  const auto* point = value.text();
  if (!point || !PathExists(*point)) {
    if (errCode) *errCode = kNoMountPoint;
    return false;
  }
  m_strVolumeMountPoint = *point;
  return true;
}

DiskManTask::Outcome DiskManVolumeOpen::Run() {
  if (!m_strVolumeMountPoint || !PathExists(*m_strVolumeMountPoint)) return {kSuccess, false};
  vc::Workspace& workspace = m_env.Workspace();
  if (workspace.openFile(*m_strVolumeMountPoint)) return {kSuccess, false};
  OcLog::Info("Failed to open path in Finder: " + *m_strVolumeMountPoint);
  // Asked only after a failed open, to tell an opener that failed from one that is absent.
  return {workspace.hasOpener() ? kOpenFailed : kNoOpener, false};
}
