// DiskHealthCore: the SMART service. Runs the SMART tool (always with JSON
// output) and turns its answers into DiskSmartSupportInfo and
// DiskHealthSmartInfo records; the class operations set up and check the
// SAT SMART driver that external disks need (SmartDriverSetup,
// SmartSystemChecks).
//
// Every tool run has a time limit (queryTimeLimit); a run that passes it is
// ended, logged, and counts as no answer. Synchronous operations block
// their caller until the tool has ended. The three queries run on the
// global queue and hand their answer to the callback set at the moment the
// work ends (none set: the answer is dropped, and the support query of
// several disks asks no further disk); callbacks run on that queue, and a
// screen hops to its main queue before touching a view. A query keeps what
// it needs alive, so the service may be destroyed while one runs.
//
// Threads: every member may be called from any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FuncLayer/LibDiskHealth/DiskHealthSmartInfo.h"
#include "FuncLayer/LibDiskHealth/DiskSmartSupportInfo.h"
#include "FuncLayer/LibDiskHealth/SmartTool.h"
#include "Platform/Plist.h"

class DiskHealthCore {
 public:
  static constexpr std::chrono::milliseconds kQueryTimeLimit{60'000};

  // Why a SMART read gave no record.
  enum class SmartFailure { None, NotStarted, TimedOut, NotJson, NotEnabled };

  using SupportCallback = std::function<void(const std::map<std::string, DiskSmartSupportInfo>&)>;
  using SupportSingleCallback = std::function<void(const DiskSmartSupportInfo&)>;
  using SmartInfoCallback = std::function<void(const std::optional<DiskHealthSmartInfo>&)>;

  DiskHealthCore();
  static DiskHealthCore& sharedInstance();

  std::string smartCtrlPath() const;
  void setSmartCtrlPath(const std::string& path);
  // Degrees Celsius from which a disk counts as hot.
  int32_t tmpratureSlotValue() const;
  void setTmpratureSlotValue(int32_t celsius);
  std::chrono::milliseconds queryTimeLimit() const;
  void setQueryTimeLimit(std::chrono::milliseconds limit);
  void setPQuerySupportCallback(SupportCallback callback);
  void setPQuerySupportCallbackSingle(SupportSingleCallback callback);
  void setPSmartInfoCallback(SmartInfoCallback callback);

  // Notes left-over extensions of earlier versions in the log; removes nothing.
  void prepareClearEnviroment();
  // The SMART tool of this machine (macsim's, which hands real block devices
  // to the system's smartctl).
  static std::string getSmartCtrlFullPath();
  // One run of `program` within queryTimeLimit.
  SmartToolAnswer executeCommand(const std::string& program, const std::vector<std::string>& arguments) const;

  // "-i -j": never fails; a failed run gives both flags NO.
  DiskSmartSupportInfo getDiskSMartSupportInfo(const std::string& identifier) const;
  // "-s on -j".
  bool enableDiskSmart(const std::string& identifier) const;
  // Switches SMART on, then "-a -j"; nullopt (and `why`) when either fails.
  std::optional<DiskHealthSmartInfo> getDiskSmartInfo(const std::string& identifier,
                                                      SmartFailure* why = nullptr) const;
  // The bus the disk hangs on ("PCI-Express", "USB", ...), or "--".
  static std::string getDiskTransferModeWithDiskIdentifier(const std::string& identifier);

  void queryDiskSmartSupport(const std::vector<std::string>& identifiers);
  void queryDiskSmartSupportSingle(const std::string& identifier);
  void queryDiskSmartInfo(const std::string& identifier);

  // "/bin/sh -c" line; its standard output as a property list, or nullopt.
  static std::optional<vc::PlistValue> DoCommand(const std::string& commandLine);

  // The SAT SMART driver and the checks around it (SmartDriverSetup::shared(),
  // SmartSystemChecks::shared()).
  static bool installATASmartDriver();
  static void loadATASmartDriver();
  static bool checkATASmartDriverIsRunning();
  static bool checkSIPStatus(const std::string& systemVolume);
  static bool Check_m1_kext_enabled(const std::string& systemVolume);
  static std::optional<std::string> GetOSGroupUUID(const std::string& systemVolume);
  static std::optional<std::string> GetCurrentUserName();
  static bool has_m1_chip();
  static bool has_t2_chip();
  static bool IsArm() { return false; }

  struct State;

 private:
  std::shared_ptr<State> state_;
};
