// TwkCoreService: the operating-system services beside the disk work: sleep
// prevention, shutdown and restart, the system's name and protection status,
// the console user's folders, the full-disk-access probe, the login item (an
// XDG autostart entry) and the immediate end of the process.
//
// The tools it starts (pmset, shutdown, reboot, sw_vers, csrutil) are always
// those of vc::SystemTools; a tool that does not lie in the tools folder is
// never started, so nothing here can reach the host's own shutdown.
// Log lines go to the system log.
//
// Threads: the sleep operations share the assertion fields without a lock and
// must not be called from two threads at once; the class operations may be
// called from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Platform/Power.h"

class TwkCoreService {
 public:
  static constexpr const char* kBundleIdentifier = "com.tarnwick.Volcraft";
  static constexpr const char* kAppName = "Tarnwick Volcraft";
  // The login item: a desktop entry in the session's autostart folder that
  // starts this executable with "loginlaunch".
  static constexpr const char* kAutostartFile = "com.tarnwick.Volcraft.autoloader.desktop";
  // The LaunchAgents property list earlier builds wrote; removing the login
  // item removes it too.
  static constexpr const char* kLoginItemFile = "com.tarnwick.Volcraft.autoloader.plist";

  // `power` is not owned; nullptr means vc::Power::shared() at each call.
  explicit TwkCoreService(vc::Power* power = nullptr);
  static TwkCoreService& sharedInstance();

  bool keepTaskRunningEvenScreenLock();
  bool preventSystemSleep();
  // Releases the display-sleep and idle-sleep assertions; the disk-idle one
  // stays held until the process ends.
  void recoverSystemSleep();
  bool preventLaptopSleepWhenLidClose();
  bool recoverLaptopSleepWhenLidClose();
  bool getIsSystemSipProtectEnabled();

  // Start the tool and return at once.
  static void shutDownNow();
  // Runs the shutdown tool ("-h now") and waits for its answer, at most
  // kShutdownTimeLimit: true when it exited with 0; otherwise false and
  // *reason (when given) says why, from the tool's own error output when it
  // wrote one. Blocks the calling thread.
  static bool shutDownNowAndWait(std::string* reason = nullptr);
  static constexpr int kShutdownTimeLimitMs = 30000;
  static void rebootNow();
  static std::string getSystemName();
  static std::optional<std::string> getUserHomeDirPath();
  static std::string getAppSupportPath();
  static bool hasFullDiskAccess();
  static void requestFullDiskAuthorization();
  // True when the autostart entry was written (an older one is replaced).
  static bool addAppToLoginItems();
  // True when there was an autostart entry and it was deleted.
  static bool removeAppFromLoginItems();
  static std::string loginItemPath();
  [[noreturn]] static void forceQuitApp();

 private:
  vc::Power& power() const;
  vc::Power::AssertionId createAssertion(vc::Power::Kind kind, const std::string& name);

  vc::Power* power_;
  vc::Power::AssertionId _sysSleepAssertionID = 0;
  vc::Power::AssertionId _lockScreenAssertionID = 0;
  vc::Power::AssertionId _diskAssertionID = 0;
};
