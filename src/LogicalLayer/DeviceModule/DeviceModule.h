// DeviceModule: the logical layer's device model.
//
// Holds the current tree of disks, APFS containers and volumes, the
// partition records of every disk and the running system's volume, and runs
// one monitor thread that hands the interface the whole new list of disks
// when something changed. The monitor passes every 0.1 s, but a pass runs
// the full scan only when the change source (vc::DiskEvents) tells of a
// change, after a pause, or when kSafetyScan has gone by since the last scan,
// so a machine at rest costs no tool runs; a scan during which a change came
// is not used. Tasks pause
// the monitor around their work and write what they changed back through the
// cache updates; everyone else reads through the queries.
//
// Snapshots. An installed tree is never changed: scans and cache updates
// build a new tree and install it under the model lock. GetAllDiskInfo, the
// queries and the records they hand out read one installed tree from start to
// end, however the model changes meanwhile; returned nodes, the volume
// manager and partition lists keep their tree alive for as long as the
// caller holds them, with every parent link valid. Treat them as read-only.
//
// Queries answer fixed defaults for a device the tree does not hold: true
// for the external, running-system and Mac-system flags, 0 for sizes and
// numbers, all bits set for a disk's used size, nothing for texts, lists and
// nodes.
//
// Threads. Every operation may be called from any thread. Two plain locks,
// never held together and never held during a sleep, a scan or a call to the
// NTFS write service:
// - the monitor lock guards only the monitor's run flag;
// - the model lock guards the installed tree, the partition records, the
//   running-system volume and the pause flags.
// The device-change callback is called on the monitor thread without any
// lock, and by UpdateLocalCache on its caller's thread with the model lock
// held (so reports of cache updates arrive in the order the updates were
// made). A callback must hand the list on to its own queue and must not call
// back into the module from inside the callback, nor destroy it.
//
// Pauses are a flag, not a count: one ResumeDevMonitor ends any number of
// pauses.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "FuncLayer/LibDevMan/TwkDiskEntry.h"
#include "FuncLayer/LibDevMan/TwkNfsService.h"
#include "FuncLayer/LibDevMan/TwkStorageEntry.h"
#include "FuncLayer/LibDevMan/TwkToolRunner.h"
#include "FuncLayer/LibDevMan/TwkVolumeEntry.h"
#include "FuncLayer/Task/ProgressClock.h"
#include "LogicalLayer/DeviceModule/BitLockerDetector.h"
#include "LogicalLayer/DeviceModule/DeviceScanner.h"
#include "LogicalLayer/DeviceModule/DeviceTree.h"
#include "LogicalLayer/DeviceModule/DiskItem.h"
#include "LogicalLayer/DeviceModule/UiFunc.h"
#include "LogicalLayer/DeviceModule/VolumeItem.h"
#include "LogicalLayer/DeviceModule/VolumeManager.h"
#include "LogicalLayer/UIDiskEntry.h"
#include "LogicalLayer/UIFileSystemInfo.h"
#include "FuncLayer/LibDevMan/ocsPartitionInfo.h"
#include "Platform/DiskEvents.h"
#include "Platform/StopSignal.h"

class DeviceModule {
 public:
  using DiskList = std::vector<UIDiskEntry>;
  using DevChangeCallback = std::function<void(const DiskList&)>;
  using UmountAndMountCallback = std::function<void(bool)>;
  using DiskRecords = std::vector<std::shared_ptr<TwkDiskEntry>>;
  // One full enumeration of the system's disks; absent when none is shown.
  using DiskSource = std::function<std::optional<DiskRecords>()>;
  using PartitionList = DeviceScanner::PartitionList;
  using DevPartitions = DeviceScanner::DevPartitions;
  // Volume operations of the NTFS remount: true on success; may throw.
  using VolumeAction = std::function<bool(const std::string& identifier)>;

  // Device types of UpdateLocalCache (not the records' stType).
  static constexpr int32_t kDevTypeVolume = 0;
  static constexpr int32_t kDevTypeContainer = 1;
  static constexpr int32_t kDevTypeDisk = 2;

  // The monitor's sleeps.
  static constexpr std::chrono::milliseconds kPassSleep{100};          // after every other pass
  static constexpr std::chrono::milliseconds kPausedSleep{1000};       // paused at the start of a pass
  static constexpr std::chrono::milliseconds kPauseNoticedSleep{200};  // a pause dropped the pass's scan
  static constexpr std::chrono::milliseconds kNoDiskSleep{60000};      // the scan found no disk
  static constexpr std::chrono::milliseconds kPauseSettle{1000};       // PauseDevMonitor, on the caller
  static constexpr std::chrono::milliseconds kAckPollStep{100};        // PauseDevMonitor2's check interval
  // A pass scans only when the change source tells of a change, after a
  // pause, or when the last scan is this old.
  static constexpr std::chrono::milliseconds kSafetyScan{15000};
  // Scans in a row dropped because a change came while they ran.
  static constexpr int kCutScanLimit = 3;

  // Capabilities; every null member takes the default named beside it.
  struct Services {
    DiskSource diskSource;                           // a new TwkDiskDevice over `runner` per scan (stoppable)
    // When the disks may have changed. Null: the machine's change counter
    // (vc::DiskEvents::watchMachine) for the default disk source; with a
    // disk source of the caller's, every pass scans (DiskEvents::always).
    std::shared_ptr<vc::DiskEvents> diskEvents;
    std::shared_ptr<TwkToolRunner> runner;           // TwkToolRunner::shared()
    std::shared_ptr<TwkNfsService> nfs;              // TwkNfsService::sharedInstance(), at each use
    std::shared_ptr<BitLockerDetector> bitLocker;    // BitLockerDetector::None()
    std::shared_ptr<ProgressClock> clock;            // ProgressClock::System(): the monitor's sleeps
    VolumeAction unmountVolume;                      // TwkVolumeOp::unmount
    VolumeAction mountVolume;                        // TwkVolumeOp::mount
  };

  explicit DeviceModule(Services services = {});
  // Stops the monitor and waits for the remount thread.
  ~DeviceModule();
  DeviceModule(const DeviceModule&) = delete;
  DeviceModule& operator=(const DeviceModule&) = delete;

  // --- life and monitor --------------------------------------------------
  // The first full scan on the calling thread, then the monitor.
  void InitEnv();
  // StopDevMonitor; the model stays readable.
  void UninitEnv();
  void StartDevMonitor();
  // Ends the monitor, waking it from any sleep and cutting its scan short
  // (the running tool is ended, no further one starts, the cut scan is
  // neither installed nor reported), and joins it. Not from the monitor
  // thread.
  void StopDevMonitor();
  // Sets the pause flag, then waits 1 s on the caller's thread.
  void PauseDevMonitor();
  // Sets the pause flag, then waits until the monitor has seen it (or is not
  // running).
  void PauseDevMonitor2();
  // Clears the pause flag and its acknowledgement.
  void ResumeDevMonitor();
  // Whether the pause flag is set.
  bool IsDevMonitorPaused() const;

  // --- device-change reports ---------------------------------------------
  void setDevChangeCallback(DevChangeCallback callback);
  DevChangeCallback devChangeCallback() const;
  // Calls the callback with `list` on the calling thread, when one is set.
  void SetDevChangeToUi(const DiskList& list);

  // --- whole model --------------------------------------------------------
  // The records of the installed tree; no scan.
  DiskList GetAllDiskInfo();
  // A full scan on the calling thread that replaces the model; no report.
  DiskList GetAllDiskInfoResume();
  std::optional<std::string> GetRuningOSVolume();
  static bool IsRunningSystemDisk(const std::string& mountPoint) { return mountPoint == "/"; }

  // --- NTFS remount ---------------------------------------------------------
  // Unmounts, then mounts again, every NTFS volume of the model on a thread
  // of its own; the overall result goes to the remount callback.
  void UmountAndMountNTFS();
  void setUmountAndMountCallback(UmountAndMountCallback callback);
  UmountAndMountCallback umountAndMountCallback() const;

  // --- per-identifier queries ------------------------------------------------
  // Device type 2: the disk's size; 0 for every other type.
  uint64_t GetDevSizeById(int32_t devType, const std::string& diskIdentifier);
  uint64_t GetDevUsedSizeByid(const std::string& diskIdentifier);
  bool GetExternalFlagById(const std::string& diskIdentifier);
  bool GetRunningSystemFlagById(const std::string& diskIdentifier);
  bool GetMacSystemFlagById(const std::string& diskIdentifier);
  std::optional<std::string> GetPartitionMapById(const std::string& diskIdentifier);
  uint32_t GetVolumeNumById(const std::string& diskIdentifier, const std::string& volumeIdentifier);
  // The volume of the same disk that the NTFS write service mounted (the
  // lowest display index); `type` (may be null) becomes 2 for NTFS, else 1.
  // "" and `type` untouched for an unknown volume or one inside a container.
  std::optional<std::string> GetNfsInfoByVolumeId(const std::string& volumeIdentifier, int32_t* type);
  // The same among a disk's volumes; answers the volume's name (its
  // identifier when unnamed); `type` is always set.
  std::optional<std::string> GetNfsInfoByDiskId(const std::string& diskIdentifier, int32_t* type);
  std::shared_ptr<const PartitionList> GetPartitionsById(const std::string& diskIdentifier);
  std::shared_ptr<const VolumeManager> GetVolumeManager();
  // What the volume can be reformatted to: APFS personalities only for an
  // APFS volume, else every file system its disk accepts.
  std::optional<std::vector<UIFileSystemInfo>> GetPhyDiskSchemaByVolumeId(const std::string& volumeIdentifier);
  std::optional<std::string> getPhyDiskIdentiferByVolumeId(const std::string& volumeIdentifier);
  std::optional<std::string> GetDiskIdById(int32_t ignored, const std::string& volumeIdentifier);
  // A new record of the disk that holds the volume, without its containers
  // and volumes.
  std::optional<UIDiskEntry> getDiskEntryByChildVolumeId(const std::string& volumeIdentifier);
  std::shared_ptr<const DiskItem> GetDiskItemById(const std::string& diskIdentifier);
  std::shared_ptr<const VolumeItem> GetVolumeItemById(const std::string& volumeIdentifier);
  bool GetFatFlagById(const std::string& volumeIdentifier);

  // --- cache updates ----------------------------------------------------------
  // Writes a device's fresh record into the model and reports the whole
  // model: `info` is a TwkVolumeEntry for device type 0 (one volume node
  // updated) or a TwkDiskEntry for type 2 (the disk's subtree rebuilt). Type
  // 1 changes nothing and reports nothing; so does a record of the wrong kind.
  // The operation number is not read. The model takes the record over: the
  // caller must not change it afterwards.
  void UpdateLocalCache(int32_t operation, int32_t devType, const std::shared_ptr<TwkStorageEntry>& info);

  // True when a file-system name marks a Mac system ("Mac", "HFS", "APFS",
  // "JHFS" or "UDF", case-sensitive).
  static bool IsHasMacSystem(const std::optional<std::string>& filesystemName);

 private:
  std::shared_ptr<const DeviceTree> Snapshot() const;
  std::optional<DiskRecords> ReadDisks(const std::shared_ptr<TwkToolRunner>& runner);
  DeviceScanner::Result Scan(const std::optional<DiskRecords>& disks);
  // A scan on the caller's thread.
  DeviceScanner::Result ScanNow();
  // The monitor's scan; nothing when StopDevMonitor cut it short.
  std::optional<DeviceScanner::Result> MonitorScan();
  void Install(std::shared_ptr<const DeviceTree> tree);
  DiskList Convert(const DeviceTree& tree) const;

  void DevMonitorTimerFunc();
  std::chrono::milliseconds MonitorPass();
  bool ScanDue();
  bool ScanWasCut();
  bool NoticePause();
  bool MonitorRunning();
  void MonitorSleep(std::chrono::milliseconds duration);
  void ReleaseNfsMounts(const std::vector<std::string>& identifiers);

  void UpdateVolume(const std::shared_ptr<TwkVolumeEntry>& entry);
  void UpdateDisk(const std::shared_ptr<TwkDiskEntry>& entry);
  void UmountAndMountFunc(VolumeManager::VolumeMap volumes);

  std::shared_ptr<TwkNfsService> Nfs() const;

  const Services m_services;
  const UiFunc m_rules;
  // Requested by StopDevMonitor, withdrawn by StartDevMonitor: the monitor's
  // scan refuses further tools and ends the one running.
  const std::shared_ptr<vc::StopSignal> m_stop;
  const std::shared_ptr<TwkToolRunner> m_monitorRunner;  // m_services.runner with m_stop
  const std::shared_ptr<vc::DiskEvents> m_events;

  // Owned by the monitor thread (set by StartDevMonitor before it starts).
  uint64_t m_lastScanMs = 0;  // the clock's time of the monitor's last scan
  bool m_scanOwed = false;    // a pause or a change during a scan kept it from being used
  int m_cutScans = 0;         // scans dropped in a row by ScanWasCut

  // Guarded by _pLock.
  mutable std::mutex _pLock;
  std::condition_variable m_pauseAckChanged;
  std::shared_ptr<const DeviceTree> m_tree;
  DevPartitions _devPartitions;
  std::optional<std::string> _pRunningOSVolume;
  bool m_pauseFlag = false;
  bool m_isTouchPause = false;
  bool m_monitorActive = false;

  // Guarded by m_TimerLock.
  std::mutex m_TimerLock;
  std::condition_variable m_timerWake;
  bool m_bTimerFlag = false;

  std::mutex m_lifeLock;  // guards m_pTimerThread; held while starting or joining it
  std::thread m_pTimerThread;
  std::atomic<std::thread::id> m_monitorThreadId{};  // the running monitor thread
  std::mutex m_remountLock;  // guards m_remountThread
  std::thread m_remountThread;

  // Guarded by m_callbackLock, held only to copy or replace a callback.
  mutable std::mutex m_callbackLock;
  DevChangeCallback devChangeCallback_;
  UmountAndMountCallback umountAndMountCallback_;
};
