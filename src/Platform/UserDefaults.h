// UserDefaults: typed settings with registered defaults.
//
// Values are JSON values. A stored value of the wrong type reads as the
// registered default (and a default of the wrong type as false, 0, 0.0 or "").
// Every write (set or remove) notifies the observers of that key
// synchronously on the writing thread, after the value is stored and without
// any lock of ours held, so an observer may read or write defaults itself.
// Registering defaults notifies nobody. The file store writes through on every
// set (atomically), so another instance reading the same file sees the change.
//
// Threads: every member may be called from any thread. After a token's
// reset() returns, its observer is not called for later writes; a
// notification another thread had already begun may still reach it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "Platform/NotificationCenter.h"

namespace vc {

// Implementations are thread-safe.
class UserDefaultsStore {
 public:
  virtual ~UserDefaultsStore() = default;
  virtual std::optional<nlohmann::json> get(const std::string& key) const = 0;
  virtual void set(const std::string& key, const nlohmann::json& value) = 0;
  virtual void remove(const std::string& key) = 0;
};

// Held in memory only; for tests.
std::unique_ptr<UserDefaultsStore> makeMemoryDefaultsStore();
// A JSON object in `path`; a missing or malformed file reads as empty (and is
// replaced by the next write). The folder is created when a value is written.
// Changes made by another process are seen on the next read.
std::unique_ptr<UserDefaultsStore> makeFileDefaultsStore(const std::string& path);

class UserDefaults {
 public:
  explicit UserDefaults(std::unique_ptr<UserDefaultsStore> store);  // null: a memory store
  ~UserDefaults();
  // The application's defaults, stored in Paths::preferencesFolder()/"Volcraft.defaults.json".
  static UserDefaults& standard();

  void registerDefaults(const std::map<std::string, nlohmann::json>& defaults);

  bool boolValue(const std::string& key) const;
  long long intValue(const std::string& key) const;  // integers only (a bool is the wrong type)
  double doubleValue(const std::string& key) const;  // integers and reals
  std::string stringValue(const std::string& key) const;
  // The raw value: the stored one, else the registered default, else null.
  nlohmann::json value(const std::string& key) const;

  void set(const std::string& key, const nlohmann::json& value);  // null removes the key
  void remove(const std::string& key);

  [[nodiscard]] ObserverToken observe(const std::string& key,
                                      std::function<void(const std::string& key)> onChange);

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace vc
