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
  m_lastScanMs = m_services.clock->NowMs();
  m_scanOwed = true;  // the first pass scans, as it always did
  m_cutScans = 0;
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

bool DeviceModule::IsDevMonitorPaused() const {
  std::lock_guard lock(_pLock);
  return m_pauseFlag;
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

// Asked once per pass that is not paused. Waits while a change is under
// way; otherwise takes what the change source has, so a change during the
// coming scan is seen after it (ScanWasCut).
bool DeviceModule::ScanDue() {
  if (m_events->changeUnderWay()) return false;  // a scan now could see half of it
  const bool changed = m_events->takeChanges();
  const uint64_t now = m_services.clock->NowMs();
  const bool old = now < m_lastScanMs || now - m_lastScanMs >= static_cast<uint64_t>(kSafetyScan.count());
  if (!changed && !m_scanOwed && !old) return false;
  m_scanOwed = false;
  m_lastScanMs = now;
  return true;
}

// A change told while the scan ran may have cut it in two: the tools before
// it saw the old machine, those after it the new one (a detached disk listed
// without its volumes), and reporting that would give two reports for one
// change. Such a scan is dropped and the next pass scans again; changes that
// never stop are reported after kCutScanLimit dropped scans all the same.
bool DeviceModule::ScanWasCut() {
  if (!m_events->tellsChanges() || !m_events->takeChanges()) {
    m_cutScans = 0;
    return false;
  }
  m_scanOwed = true;  // the change is taken: the next pass must look
  if (m_cutScans >= kCutScanLimit) {
    m_cutScans = 0;
    return false;
  }
  ++m_cutScans;
  return true;
}

// One pass: scan when due, compare with the installed tree, install and
// report a change. Answers how long to sleep before the next pass.
std::chrono::milliseconds DeviceModule::MonitorPass() {
  if (NoticePause()) {
    m_scanOwed = true;  // the monitor scans at its first pass after the resume
    return kPausedSleep;
  }
  if (!ScanDue()) return kPassSleep;
  std::optional<DeviceScanner::Result> scanned = MonitorScan();
  if (!scanned) return kPassSleep;  // stopped: the loop ends without a wait
  if (ScanWasCut()) return kPassSleep;
  DeviceScanner::Result& fresh = *scanned;
  if (!fresh.tree->HasDisk()) {
    // Reported every time, whatever the pause flag says; the pass after the
    // long sleep scans and reports again, change or not.
    Install(fresh.tree);
    SetDevChangeToUi(Convert(*fresh.tree));
    m_scanOwed = true;
    return kNoDiskSleep;
  }
  if (NoticePause()) {
    m_scanOwed = true;
    return kPauseNoticedSleep;
  }
  std::shared_ptr<DeviceTree> copy = fresh.tree->DeepCopy();
  std::vector<std::string> servedVolumesGone;
  {
    std::lock_guard lock(_pLock);
    const DeviceFiltration::Outcome outcome = DeviceFiltration::DiskFiltration(*m_tree, *copy);
    if (!outcome.changed) return kPassSleep;
    if (m_pauseFlag) {
      m_isTouchPause = true;
      m_pauseAckChanged.notify_all();
      m_scanOwed = true;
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
