// DeviceModule: the monitor thread and the pause flags.
#include "FuncLayer/Log/OcLog.h"
#include "LogicalLayer/DeviceModule/DeviceFiltration.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"

void DeviceModule::StartDevMonitor() {
  std::lock_guard life(m_lifeLock);
  if (m_pTimerThread.joinable()) return;
  {
    std::lock_guard timer(m_TimerLock);
    m_bTimerFlag = true;
  }
  m_stop->reset();  // no monitor runs that could be waiting on it
  {
    std::lock_guard lock(_pLock);
    m_monitorActive = true;
  }
  m_pTimerThread = std::thread([this] { DevMonitorTimerFunc(); });
}

void DeviceModule::StopDevMonitor() {
  {
    std::lock_guard timer(m_TimerLock);
    m_bTimerFlag = false;
  }
  m_stop->request();
  m_timerWake.notify_all();
  // Called from the monitor thread (inside a report) the loop ends after the
  // report; it cannot wait for itself.
  if (m_monitorThreadId.load() == std::this_thread::get_id()) return;
  std::lock_guard life(m_lifeLock);
  if (m_pTimerThread.joinable()) m_pTimerThread.join();
}

void DeviceModule::PauseDevMonitor() {
  {
    std::lock_guard lock(_pLock);
    m_pauseFlag = true;
  }
  std::unique_lock timer(m_TimerLock);
  m_services.clock->WaitFor(timer, m_timerWake, kPauseSettle, [this] { return !m_bTimerFlag; });
}

void DeviceModule::PauseDevMonitor2() {
  std::unique_lock lock(_pLock);
  m_pauseFlag = true;
  // A monitor that has ended never acknowledges; do not wait for it.
  while (!m_isTouchPause && m_monitorActive) m_pauseAckChanged.wait_for(lock, kAckPollStep);
}

void DeviceModule::ResumeDevMonitor() {
  std::lock_guard lock(_pLock);
  m_pauseFlag = false;
  m_isTouchPause = false;
}

// --- the monitor thread --------------------------------------------------------------

void DeviceModule::DevMonitorTimerFunc() {
  m_monitorThreadId.store(std::this_thread::get_id());
  while (MonitorRunning()) MonitorSleep(MonitorPass());
  {
    std::lock_guard lock(_pLock);
    m_monitorActive = false;
  }
  m_pauseAckChanged.notify_all();
  m_monitorThreadId.store(std::thread::id());
}

bool DeviceModule::MonitorRunning() {
  std::lock_guard timer(m_TimerLock);
  return m_bTimerFlag;
}

void DeviceModule::MonitorSleep(std::chrono::milliseconds duration) {
  std::unique_lock timer(m_TimerLock);
  m_services.clock->WaitFor(timer, m_timerWake, duration, [this] { return !m_bTimerFlag; });
}

// True when a pause is requested; the monitor then acknowledges it.
bool DeviceModule::NoticePause() {
  std::lock_guard lock(_pLock);
  if (!m_pauseFlag) return false;
  m_isTouchPause = true;
  m_pauseAckChanged.notify_all();
  return true;
}

// One pass: scan, compare with the installed tree, install and report a
// change. Answers how long to sleep before the next pass.
std::chrono::milliseconds DeviceModule::MonitorPass() {
  if (NoticePause()) return kPausedSleep;
  std::optional<DeviceScanner::Result> scanned = MonitorScan();
  if (!scanned) return kPassSleep;  // stopped: the loop ends without a wait
  DeviceScanner::Result& fresh = *scanned;
  if (!fresh.tree->HasDisk()) {
    // Reported every time, whatever the pause flag says.
    Install(fresh.tree);
    SetDevChangeToUi(Convert(*fresh.tree));
    return kNoDiskSleep;
  }
  if (NoticePause()) return kPauseNoticedSleep;
  std::shared_ptr<DeviceTree> copy = fresh.tree->DeepCopy();
  std::vector<std::string> servedVolumesGone;
  {
    std::lock_guard lock(_pLock);
    const DeviceFiltration::Outcome outcome = DeviceFiltration::DiskFiltration(*m_tree, *copy);
    if (!outcome.changed) return kPassSleep;
    if (m_pauseFlag) {
      m_isTouchPause = true;
      m_pauseAckChanged.notify_all();
      return kPauseNoticedSleep;
    }
    servedVolumesGone = outcome.servedVolumesGone;
    m_tree = fresh.tree;
  }
  ReleaseNfsMounts(servedVolumesGone);
  SetDevChangeToUi(Convert(*fresh.tree));
  return kPassSleep;
}

// Called without the model lock: the service's unmount callback takes it.
void DeviceModule::ReleaseNfsMounts(const std::vector<std::string>& identifiers) {
  if (identifiers.empty()) return;
  std::shared_ptr<TwkNfsService> nfs = Nfs();
  for (const std::string& identifier : identifiers) {
    nfs->unmountNfsVolume(identifier);
    OcLog::Info(identifier);
  }
}
