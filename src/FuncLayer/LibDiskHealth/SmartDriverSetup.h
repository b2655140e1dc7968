// SmartDriverSetup: installs, loads and checks the SAT SMART driver that
// external disks need before they answer SMART queries.
//
// The driver and its plug-in come from the application bundle's
// "Contents/DiskHealth/driver_os11.0" (or "driver_os10.15" before macOS 11)
// and go into the system's extension folder (vc::Paths::extensionsFolder(),
// the macsim machine's on this system). The copy is made here, through
// descriptors and never by a shell: created new without following links,
// modes set on the descriptor, no set-user-ID bit carried over. Run as root,
// it copies only a bundle nobody else can change, and into a user's machine
// folder only from a child that dropped to that user. Loading (kextload)
// goes through the privileged launcher with argv only; it asks again only
// when the driver is installed, not running, and was not loaded by this
// process before. A driver the user has not allowed yet in Privacy &
// Security is held back by the system (kextload answers
// kAwaitingApprovalStatus): it is installed, and loads once allowed.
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
  // kextload's exit status for an extension that waits for the user's
  // approval in Privacy & Security.
  static constexpr int kAwaitingApprovalStatus = 27;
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
  enum class LoadOutcome { notInstalled, running, alreadyAsked, loaded, awaitingApproval, failed };
  static const char* outcomeName(LoadOutcome outcome);

  // YES when the driver and its plug-in were put in place and the system
  // loaded the driver or holds it for the user's approval; NO when the
  // bundle holds no driver, the copy failed or kextload failed otherwise.
  bool installATASmartDriver();
  LoadOutcome loadATASmartDriver();
  // YES when the driver is installed and the system lists it as loaded.
  bool checkATASmartDriverIsRunning();

 private:
  vc::PrivilegedLauncher& launcher() const;
  bool copyIntoExtensions(const std::string& plugin, const std::string& driver, std::string* why) const;
  LoadOutcome runKextload(const std::string& driver, const char* logPrefix);

  vc::PrivilegedLauncher* launcher_;
  mutable std::mutex m_;  // guards bundlePath_ and loadTried_
  std::string bundlePath_;
  bool loadTried_ = false;
};
