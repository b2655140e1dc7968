// CreateInstallUDisk: makes a bootable macOS installer on a whole USB disk
// from an installer package: installs the package into /Applications with
// the system's installer (as administrator), finds the installer application
// it made, erases the disk as one journaled HFS+ volume with the disk tool,
// finds that volume by the disk's identifier and runs the application's own
// createinstallmedia on it (as administrator). Right before the erase it asks
// the target check (a handler) whether the disk is still the one meant, and
// ends without writing when it is not.
//
// Two sources: kind 1, a downloaded product (a package, or a distribution
// file whose component packages lie beside it; the bar goes on from 80) and
// kind 2, a package the user chose (the bar starts at 1), or an installer
// application the user chose, which is used as it is and never deleted. Every tool gets its
// arguments as argv; no shell ever runs.
//
// One writer serves one creation. It reports exactly one end through the
// finished handler: 0x1050000 (then progress 100), a failure code, or the
// cancel's 0x1050008. It deletes an installer application only when its own
// package install made it, and in kind 1 the download folder after success
// or cancel. Cancel ends only the children this writer started.
//
// Threads: the steps run on a worker thread of the writer; handlers are
// called there, except the cancel's end, which is reported on the thread that
// calls cancleBurn(). cancleBurn() waits for the worker to stop (bounded by
// the tools' kill grace). Every member may be called from any thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "FuncLayer/LibOsInstaller/OsInstallerCore/OsInstallerHandlers.h"
#include "FuncLayer/LibOsInstaller/OsInstallerCore/WriterEnvironment.h"
#include "Platform/ProcessRunner.h"

class CreateInstallUDisk {
 public:
  static constexpr const char* kVolumeName = "TarnwickUdiskInstaller";

  explicit CreateInstallUDisk(WriterEnvironment environment = {});
  // Ends a creation still running without reporting, and waits for it.
  ~CreateInstallUDisk();
  CreateInstallUDisk(const CreateInstallUDisk&) = delete;
  CreateInstallUDisk& operator=(const CreateInstallUDisk&) = delete;

  void initEnvironment(OsInstallerHandlers handlers);
  // Kind 1. False (nothing started) without a path or a target, or after a cancel.
  // `checked`: file name -> the catalog digest each downloaded file was checked
  // against; the installer installs a file only while it still has it.
  bool startBurInstallUDisk(const std::string& pkgPath, const std::string& target,
                            const std::optional<std::string>& bundleId,
                            std::map<std::string, std::string> checked = {});
  // Kind 2.
  bool startBurInstallUDisk(const std::string& pkgPath, const std::string& target);
  bool cancleBurn();

  bool running() const;

  // The bundle identifier of the installer application at `path`; nothing
  // when it is not one (no ".app" folder, or not an installer's identifier).
  static std::optional<std::string> installerAppBundleId(const std::string& path);

  // The percent of a createinstallmedia piece ending in "...", by the writer's
  // base percent; nothing when the piece holds no "%".
  static std::optional<double> mediaProgress(const std::string& piece, double baseProgress);

 private:
  bool start(int kind, const std::string& pkgPath, const std::string& target, const std::optional<std::string>& bundleId);
  void run();
  bool installPackage();
  std::optional<std::string> findInstallerApp();
  std::optional<std::string> takeLocalApp();
  bool erase();
  std::optional<std::string> installerVolume();
  bool createMedia(const std::string& volume);
  void succeed();
  // Wakes the worker's waits and joins it (detaches when called on it).
  void stopWorker();

  vc::ProcessResult runTool(vc::ProcessSpec spec, bool privileged, std::chrono::milliseconds limit);
  bool waitUnlessAborted(std::chrono::milliseconds delay);
  std::set<std::string> applicationNames() const;
  std::string applicationsFolder() const;
  void deleteOwnApp();
  // After a cancel during the package install: the new installer applications
  // of the wanted bundle identifier (any installer's when none is known).
  void deletePartialInstall();
  void deleteDownloadFolder();
  // True for the first end of the creation only; that one is reported, after
  // its reason for the user when there is one.
  bool endOnce(int32_t stage, int64_t code, const std::optional<std::string>& info,
               const std::string& reason = std::string());
  // The end of a privileged step that did not start: a launcher's refusal
  // reaches the user, anything else only the log.
  void endNotStarted(int64_t code, const std::string& info, const vc::ProcessResult& result);
  void progress(int32_t stage, double percent);
  void log(const std::string& text);
  OsInstallerHandlers handlers() const;

  const WriterEnvironment environment_;
  mutable std::mutex m_;  // guards handlers_, ended_ and the creation's fields below
  std::condition_variable wake_;
  OsInstallerHandlers handlers_;
  bool ended_ = false;
  int curBurType_ = 0;
  std::string pkgInstallPath_;
  std::map<std::string, std::string> checkedDigests_;
  std::string targetUdiskIdentifer_;
  std::optional<std::string> installOsBundleId_;
  std::string osInstallAppPath_;
  bool appMadeHere_ = false;
  std::set<std::string> appsBefore_;
  double baseProgress_ = 0;
  double tmpProgress_ = 0;
  std::atomic<bool> bUserAbort_{false};  // also the cancel flag of every child
  std::thread worker_;  // guarded by m_ while it is started or taken
};
