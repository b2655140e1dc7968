// VxqFirebaseMan: the application's one client of remote configuration.
//
// VxqInitFirebase() sets the library up in its data folder
// (<Application Support>/Tarnwick Volcraft, see vc::Paths), fetches the
// configuration when the library's two files are there and the source can be
// reached, reports how set-up and fetch went (HomeInfo
// "Result_RemoteConfig_Init" / "Result_RemoteConfig_Fetch"), and calls the
// registered callback exactly once: true only after a fetch that brought a
// new configuration. A fetch that fails keeps the last good values, which
// the queries go on answering. The process's working folder is never
// changed: the library is given its folder by path.
//
// Queries ask for a plain name; the client adds the prefix of its kind
// ("url_", "switcher_", "value_", "json_"). A missing value gives the empty
// text, the caller's default or nothing, never an error. Before set-up (or
// after the library could not be made) every query gives its default.
//
// Users: TwkOnlineFireBaseCfg (which gives the names their meaning).
//
// Threads: any thread. The library object and the callback are guarded by a
// mutex that is never held while calling the library's fetch or the
// callback; the library answers queries safely while a fetch runs.
// Destroying the client stops a fetch still running (the library's stop())
// and waits for its set-up to end; that set-up then calls no callback. A job
// from initJob() that starts after that does nothing.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "LogicalLayer/ConfigModule/firebaseonlineconfig/include/IFireBaseConfig.h"

class VxqFirebaseMan {
 public:
  using Callback = std::function<void(bool fetched)>;

  static constexpr const char* kDataFolderName = "Tarnwick Volcraft";

  struct Environment {
    // Empty: create_config().
    std::function<std::unique_ptr<IFireBaseConfig>()> createConfig;
    // Empty: vc::Paths::applicationSupport() + "/" + kDataFolderName.
    std::function<std::string()> dataFolder;
    // Whether the source can be reached now. Empty: the configured source's
    // reachability (vc::NetworkReachability::canReach).
    std::function<bool()> reachable;
  };

  static VxqFirebaseMan& VxqFirebaseInstance();
  explicit VxqFirebaseMan(Environment environment = {});
  ~VxqFirebaseMan();
  VxqFirebaseMan(const VxqFirebaseMan&) = delete;
  VxqFirebaseMan& operator=(const VxqFirebaseMan&) = delete;

  void VxqSetCallBack(Callback callback);
  // Set-up and fetch; true only when a new configuration was fetched. Runs
  // on the caller's thread (TwkOnlineFireBaseCfg puts it on a global queue).
  bool VxqInitFirebase();
  // VxqInitFirebase() for a queue: safe to run after the client is gone.
  std::function<void()> initJob();
  std::optional<std::string> getConsoleUserHomeDirectory() const;

  std::string VxqQueryUrl(const std::string& name, const std::optional<std::string>& language) const;
  bool VxqQueryEnable(const std::string& name, bool bDefault = false) const;
  int64_t VxqQueryLongValue(const std::string& name, int64_t llDefault = 0) const;
  std::string VxqQueryStringValue(const std::string& name) const;
  // The parsed value, or nothing when absent or not JSON.
  std::optional<nlohmann::json> VxqQueryJsonValue(const std::string& name) const;

 private:
  // Set-ups running, and whether the client is being destroyed.
  struct Life {
    std::mutex m;
    std::condition_variable left;
    int inside = 0;
    bool closed = false;
  };
  // Admits a set-up while the client lives; counts it until destroyed.
  class Entry {
   public:
    explicit Entry(Life& life);
    ~Entry();
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
    bool admitted = false;

   private:
    Life& life_;
  };

  bool initFirebase();
  bool closing() const;
  std::shared_ptr<IFireBaseConfig> config() const;
  std::string queryText(const std::string& key, std::size_t bufferSize, const char* language) const;
  bool finish(bool fetched);
  std::string dataFolder() const;
  bool sourceReachable() const;

  const Environment environment_;
  const std::shared_ptr<Life> life_ = std::make_shared<Life>();
  mutable std::mutex m_;                    // guards the two fields below
  std::shared_ptr<IFireBaseConfig> config_;  // kept for the life of the client once made
  Callback callback_;
};
