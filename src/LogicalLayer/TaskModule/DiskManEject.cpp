#include "LogicalLayer/TaskModule/DiskManEject.h"

#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "LogicalLayer/DeviceModule/VolumeItem.h"
#include "Platform/SystemLog.h"

namespace {

constexpr int32_t kCacheOpEject = 17;

}  // namespace

DiskManEject::DiskManEject(DiskTaskEnvironment env) : DiskManTask(std::move(env), kEjectFailed) {}

bool DiskManEject::AddParameters(int32_t key, const TaskParam& value, int64_t* /*errCode*/) {
  if (key == 0 && value.text()) m_srcDiskIdentifer = *value.text();
  if (key == 1 && value.texts()) m_volumesIdentifer = *value.texts();
  return true;
}

DiskManTask::Outcome DiskManEject::Run() {
  MonitorPause pause(m_deviceModule);
  const std::string disk = m_srcDiskIdentifer.value_or("");
  auto op = m_env.MakeDiskOp();
  const bool ejected = op->eject(disk);
  m_env.Sleep(m_env.ejectSettle);
  // The tool can answer success while the disk stays attached (a volume in
  // use); only a disk that is gone counts as ejected.
  const bool stillOnline = op->queryIsOnline(disk);
  if (stillOnline) {
    vc::SystemLog::write("Physic disk is ejectd, still online: " + disk);
    RefreshVolumes();
  }
  return Settled(ejected && !stillOnline, kEjectFailed);
}

void DiskManEject::RefreshVolumes() const {
  if (!m_deviceModule || !m_volumesIdentifer) return;
  for (const auto& id : *m_volumesIdentifer) {
    const auto item = m_deviceModule->GetVolumeItemById(id);
    if (item && item->HasBitLocker()) continue;
    RefreshVolume(kCacheOpEject, id);
  }
}
