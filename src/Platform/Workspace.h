// Workspace: open a web address, open a file or folder, or reveal a file in
// the file viewer. Only http and https addresses are opened; a file is
// revealed by opening the folder that holds it. All go through the opener
// (xdg-open unless the constructor names another), with the address or
// folder as one argument (never through a shell). Tests install a recorder.
//
// xdg-open may run as long as the program it starts, so the caller waits at
// most `settle` for it: a failure within that time is reported as false, a
// program still running after it counts as opened and is left to finish on
// a background thread of its own. On the main thread (vc::MainThreadWatch)
// nothing is awaited: a started opener counts as opened, and its failure
// is only written to the system log.
//
// Threads: callable from any thread. The runner must outlive every open
// still in progress. setShared() must not race with a caller still using the
// previous shared instance.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ProcessRunner.h"

namespace vc {

class Workspace {
 public:
  explicit Workspace(ProcessRunner& runner = ProcessRunner::shared(),
                     std::chrono::milliseconds settle = std::chrono::seconds(1), std::string opener = "xdg-open");
  virtual ~Workspace() = default;
  virtual bool openURL(const std::string& url);          // false when refused or failed
  virtual bool revealFile(const std::string& path);      // false when missing or failed
  // Opens an existing file or folder itself (a folder shows its contents).
  virtual bool openFile(const std::string& path);        // false when missing or failed
  // Opens the system settings at an "x-apple.systempreferences:" address:
  // on this system the simulated Mac's (`macsim open URL`). Only a screen
  // that names a settings pane of its own calls this; openURL never opens
  // such an address, so no address from outside reaches the settings.
  virtual bool openSystemSettings(const std::string& url);  // false when refused or failed
  // Whether the opener is there to be run (a failed open says which it was).
  bool hasOpener() const;
  static Workspace& shared();
  static void setShared(Workspace* workspace);           // nullptr restores the real one

 protected:
  // An http or https address with a host and no blanks or control characters.
  static bool isWebAddress(const std::string& url);
  // The folder that holds an existing `path`; nothing when it does not exist.
  static std::optional<std::string> folderHolding(const std::string& path);
  // The absolute form of an existing `path`; nothing when it does not exist.
  static std::optional<std::string> existingPath(const std::string& path);
  // An "x-apple.systempreferences:" address without blanks or control characters.
  static bool isSettingsAddress(const std::string& url);

 private:
  bool launchOpener(const std::string& target);
  bool launch(ProcessSpec spec);

  ProcessRunner& runner_;
  std::chrono::milliseconds settle_;
  std::string opener_;
};

// Test helper: records what would have been opened; not thread-safe.
class RecordingWorkspace : public Workspace {
 public:
  bool openURL(const std::string& url) override;         // records; still refuses non-http(s)
  bool revealFile(const std::string& path) override;     // records existing paths; false for missing
  bool openFile(const std::string& path) override;       // records existing paths; false for missing
  bool openSystemSettings(const std::string& url) override;  // records settings addresses
  std::vector<std::string> opened, revealed, openedFiles, openedSettings;
};

}  // namespace vc
