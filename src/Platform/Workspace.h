// Workspace: open a web address or reveal a file in the file viewer.
// Only http and https addresses are opened; files are revealed through
// xdg-open on their folder. Tests install a recorder.
#pragma once

#include <string>
#include <vector>

namespace vc {

class Workspace {
 public:
  virtual ~Workspace() = default;
  virtual bool openURL(const std::string& url);          // false when refused or failed
  virtual bool revealFile(const std::string& path);      // false when missing or failed
  static Workspace& shared();
  static void setShared(Workspace* workspace);           // nullptr restores the real one
};

class RecordingWorkspace : public Workspace {
 public:
  bool openURL(const std::string& url) override;         // records; still refuses non-http(s)
  bool revealFile(const std::string& path) override;
  std::vector<std::string> opened, revealed;
};

}  // namespace vc
