// SmartDriverSetup: installs, loads and checks the SAT SMART driver that
// external disks need before they answer SMART queries.
//
// The driver and its plug-in come from the application bundle's
// "Contents/DiskHealth/driver_os11.0" (or "driver_os10.15" before macOS 11)
// and go into the system's extension folder (vc::Paths::extensionsFolder(),
// the macsim machine's on this system). Work that needs administrator rights
// runs through the privileged launcher with argv only (paths are arguments,
// never part of a command text), once per installation; loading asks again
// only when the driver is installed, not running, and was not loaded by
// this process before.
//
// Threads: every member may be called from any thread.
#pragma once

#include <chrono>
#include <mutex>
#include <string>

#include "Platform/PrivilegedLauncher.h"

class SmartDriverSetup {
 public:
  static constexpr const char* kDriverIdentifier = "com.binaryfruit.driver.SATSMARTDriver";
  static constexpr const char* kDriverName = "SATSMARTDriver.kext";
  static constexpr const char* kPluginName = "SATSMARTLib.plugin";
  // Long enough for a person to answer the authorisation prompt.
  static constexpr std::chrono::milliseconds kAdminTimeLimit{300'000};

  // `launcher` null: vc::PrivilegedLauncher::shared() at each use.
  explicit SmartDriverSetup(vc::PrivilegedLauncher* launcher = nullptr);
  static SmartDriverSetup& shared();

  // The application bundle: the folder above the running program's folder
  // unless set.
  std::string bundlePath() const;
  void setBundlePath(const std::string& path);
  std::string installedDriverPath() const;

  // What a load did.
  enum class LoadOutcome { notInstalled, running, alreadyAsked, loaded, failed };
  static const char* outcomeName(LoadOutcome outcome);

  // YES when the installation ran to its end without error.
  bool installATASmartDriver();
  LoadOutcome loadATASmartDriver();
  // YES when the driver is installed and the system lists it as loaded.
  bool checkATASmartDriverIsRunning();

 private:
  vc::PrivilegedLauncher& launcher() const;

  vc::PrivilegedLauncher* launcher_;
  mutable std::mutex m_;  // guards bundlePath_ and loadTried_
  std::string bundlePath_;
  bool loadTried_ = false;
};
