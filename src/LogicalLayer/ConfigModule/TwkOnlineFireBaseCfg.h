// TwkOnlineFireBaseCfg: what the application reads of remote configuration.
//
// Entry points (the application shell, the About window, the installer list):
// - setCallBack() then startFetchFireBase() once at start-up: the fetch runs
//   on a global queue and the callback is called exactly once there, with
//   true after a fetch that brought a new configuration and false otherwise
//   (the last good values then stay in force).
// - getHomePageUrl / getPgrReferPage / getPrivacyPolicyUrl /
//   getCheckUpdateUrl: addresses by language name ("English", ...).
// - getOsBalckList / isCurOsCompatibaleFilterByFireBaseCfg: the block list
//   of macOS installers, keyed "<version>_<build>".
//
// The facade keeps no values itself: every accessor asks the client anew, so
// a value fetched later is seen by the next call.
//
// Block list ("macoscreator_blacklist"): an array of objects with the texts
// "Name", "Version", "Build", "board-id" and "device-id"; the two identifier
// texts list identifiers separated by ",". A later entry with the same
// version and build replaces an earlier one. A value that is not an array is
// no block list; elements that are not objects, and fields that are not
// texts, are left out. Identifiers are compared without regard to letter
// case or to white space around them.
//
// Threads: any thread; the client guards its own state. The fetch needs
// neither the facade nor the client to outlive it: destroying the client
// stops it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "LogicalLayer/ConfigModule/MachineIdentity.h"
#include "LogicalLayer/ConfigModule/VxqFirebaseMan.h"

namespace vc {
class Queue;
}

struct TwkMacOsBlackListEntry {
  std::optional<std::string> osName;
  std::optional<std::string> osVer;
  std::optional<std::string> buildVer;
  std::vector<std::string> boardIdArray;   // as listed, split at ","
  std::vector<std::string> deviceIdArray;
};

class TwkOnlineFireBaseCfg {
 public:
  using Callback = VxqFirebaseMan::Callback;
  using BlackList = std::map<std::string, TwkMacOsBlackListEntry>;

  // Built-in addresses on the maker's web services.
  static constexpr const char* kPgrReferPage = "https://tools.tarnwick.com/pellgrue/";
  static constexpr const char* kCheckUpdateUrl = "https://update.tarnwick.com/update/qmx/qmx_update.ini";

  struct Environment {
    VxqFirebaseMan* client = nullptr;  // null: VxqFirebaseMan::VxqFirebaseInstance(); must outlive the facade
    vc::Queue* queue = nullptr;        // where the fetch runs; null: vc::Dispatch::global()
    std::function<MachineIdentity()> machine;  // empty: MachineIdentity::current()
  };

  static TwkOnlineFireBaseCfg& sharedInstance();
  TwkOnlineFireBaseCfg();
  explicit TwkOnlineFireBaseCfg(Environment environment);

  void setCallBack(Callback callback);
  Callback pBlockForFireBase() const;
  void startFetchFireBase();

  std::string getHomePageUrl(const std::string& language) const;
  // The configured "pgr_refer_page" when there is one, else the built-in page.
  std::string getPgrReferPage(const std::string& language) const;
  std::string getPrivacyPolicyUrl(const std::string& language) const;
  // The configured "check_update", else the built-in address.
  std::string getCheckUpdateUrl(const std::string& language) const;
  bool openUrlInBrowser(const std::string& text) const;

  std::optional<BlackList> getOsBalckList(const std::string& unused = "English") const;
  // True when the block list's entry for `key` names this Mac's board or
  // device identifier.
  bool isCurOsCompatibaleFilterByFireBaseCfg(const std::string& key) const;

 private:
  VxqFirebaseMan& client() const;
  void updateFireBaseConfigAsync();

  const Environment environment_;
  mutable std::mutex m_;  // guards pBlockForFireBase_
  Callback pBlockForFireBase_;
};
