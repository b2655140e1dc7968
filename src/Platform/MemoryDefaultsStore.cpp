/*
 * Keeps the defaults in a map in memory, so they last only as long as the store object. Each
 * access holds the one mutex, and get() hands out a copy, so no caller keeps a reference into the
 * map.
 */
#include <nlohmann/json.hpp>

#include "Platform/UserDefaults.h"

namespace vc {

namespace {

class MemoryDefaultsStore : public UserDefaultsStore {
 public:
  std::optional<nlohmann::json> get(const std::string& key) const override {
    std::lock_guard lock(m_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
  }

  void set(const std::string& key, const nlohmann::json& value) override {
    std::lock_guard lock(m_);
    values_[key] = value;
  }

  void remove(const std::string& key) override {
    std::lock_guard lock(m_);
    // Erasing a key that is not there does nothing.
    values_.erase(key);
  }

 private:
  mutable std::mutex m_;
  std::map<std::string, nlohmann::json> values_;  // guarded by m_
};

}  // namespace

std::unique_ptr<UserDefaultsStore> makeMemoryDefaultsStore() { return std::make_unique<MemoryDefaultsStore>(); }

}  // namespace vc
