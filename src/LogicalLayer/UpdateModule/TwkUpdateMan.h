// TwkUpdateMan: the update check.
//
// Entry point (the application shell, "Check for Updates", the launch check):
//   TwkUpdateMan::sharedInstance().setPBlockForCheckUpdate(callback);
//   TwkUpdateMan::sharedInstance().checkUpdate("English");
// checkUpdate() returns at once. On a thread of its own the check fetches the
// update-information file (an INI text, see UpdateIniFile) from its address,
// compares the "VERSION" section's "Product Version" with this application's
// version (VersionOrder) and calls the callback registered at that moment
// exactly once, on that thread, with one of the codes below. The language
// names the section whose "Description" replaces the "VERSION" one.
//
// The address: OnlineServicesSettings' update "url" when set, else the remote
// value "check_update". With neither, the check answers kServiceUnreachable
// at once and nothing leaves the machine (the built-in address of
// TwkOnlineFireBaseCfg::getCheckUpdateUrl is not asked unless configured). A
// web address is fetched with a time limit (https, or http to loopback only);
// an absolute path is read as a file. Tests give their own address through
// the Environment.
//
// Threads: every member may be called from any thread. The callback is
// called without any lock of ours held. Destroying the manager stops the
// checks still running; each of them still answers (kCheckStopped) before
// the destructor returns.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "LogicalLayer/UpdateModule/TwkAppVerInfo.h"
#include "LogicalLayer/UpdateModule/UpdateIniFile.h"

namespace vc {
class HttpClient;
}

class TwkUpdateMan {
 public:
  // (code, a newer version exists, the record of the file's version or nothing)
  using UpdateCallback = std::function<void(int32_t code, bool newer, std::optional<TwkAppVerInfo> info)>;

  static constexpr int32_t kCheckDone = 0;           // the file was read; `newer` and the record tell
  static constexpr int32_t kFileUnreadable = 1;      // the answer is not a readable text
  static constexpr int32_t kServiceUnreachable = 2;  // no network, no answer, an HTTP error, the time limit
  static constexpr int32_t kNoVersionInfo = 3;       // no "VERSION" section or no "Product Version" in it
  static constexpr int32_t kCheckStopped = 4;        // the manager was destroyed during the check
  static constexpr int32_t kNoAddress = 5;           // no update address is configured: nothing was asked

  struct Environment {
    // The update-information address for a language; empty: see above.
    std::function<std::string(const std::string& language)> address;
    vc::HttpClient* http = nullptr;  // null: vc::HttpClient::shared()
    std::string appVersion;          // empty: this build's version
    std::string appBuild;            // empty: this build's build number
    std::chrono::milliseconds timeout{15000};
    // Whether an address can be reached now; empty: vc::NetworkReachability::canReach.
    std::function<bool(const std::string& address)> reachable;
  };

  static TwkUpdateMan& sharedInstance();
  TwkUpdateMan();
  explicit TwkUpdateMan(Environment environment);
  ~TwkUpdateMan();
  TwkUpdateMan(const TwkUpdateMan&) = delete;
  TwkUpdateMan& operator=(const TwkUpdateMan&) = delete;

  void setPBlockForCheckUpdate(UpdateCallback callback);
  void checkUpdate(const std::string& language);

  static std::optional<UpdateIniFile::Sections> parseINIFile(const std::string& path);
  // Answers from the file at `path` on the caller's thread.
  void handleCheckUpdateResult(const std::string& path, const std::string& language);

  std::string getLocalAppLocalVersion() const;
  std::string getLocalAppBuildVersion() const;
  static std::optional<std::string> getConsoleUserHomeDirectory();

 private:
  struct Running {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> finished;
  };

  void runCheck(const std::string& language);
  std::string addressFor(const std::string& language) const;
  std::optional<std::string> download(const std::string& address) const;
  void answerFromSections(const UpdateIniFile::Sections& sections, const std::string& language);
  void answer(int32_t code, bool newer, std::optional<TwkAppVerInfo> info);
  void reapFinished();

  const Environment environment_;
  std::atomic<bool> stopping_{false};
  std::mutex m_;  // guards the two fields below
  UpdateCallback callback_;
  std::vector<Running> running_;
};
