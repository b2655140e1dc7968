/*
 * Reads look in the store first and then in a map of registered defaults, with each getter passing
 * a test that decides whether a candidate has a usable type. Writes go to the store and then to a
 * snapshot of the key's observers. The state sits in a shared Impl, which observer tokens refer to
 * only weakly. Its one mutex guards the defaults and the observers, and is released before the
 * store or a callback is called.
 */
#include "Platform/UserDefaults.h"

#include <atomic>
#include <limits>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Paths.h"

namespace vc {

using nlohmann::json;

namespace {

// Owned jointly by the observer map, the snapshots notify() walks and the token's closure, so a
// callback stays alive through a round even after forget() has erased its entry.
struct Observer {
  std::function<void(const std::string&)> onChange;
  // Atomic because notify() reads it without holding the mutex.
  std::atomic<bool> live{true};
};

}  // namespace

struct UserDefaults::Impl {
  explicit Impl(std::unique_ptr<UserDefaultsStore> s) : store(std::move(s)) {}

  std::optional<json> registered(const std::string& key) const {
    std::lock_guard lock(m);
    auto it = defaults.find(key);
    if (it == defaults.end()) return std::nullopt;
    return it->second;
  }

  // The stored value when `accept` takes it, else the registered default when
  // `accept` takes that, else nothing.
  template <class Accept>
  std::optional<json> typed(const std::string& key, Accept accept) const {
    // The type test applies to each source separately: with "5" stored as a string and 3
    // registered, intValue() rejects the string and returns 3.
    if (auto stored = store->get(key); stored && accept(*stored)) return stored;
    if (auto fallback = registered(key); fallback && accept(*fallback)) return fallback;
    return std::nullopt;
  }

  // Copies the list under the lock so that callbacks can run without it. The mutex is not
  // recursive, and a callback that observes or resets a token needs it and changes the map.
  std::vector<std::shared_ptr<Observer>> observersOf(const std::string& key) const {
    std::lock_guard lock(m);
    std::vector<std::shared_ptr<Observer>> out;
    auto it = observers.find(key);
    if (it == observers.end()) return out;
    for (const auto& [id, o] : it->second) out.push_back(o);
    return out;
  }

  void notify(const std::string& key) const {
    for (const auto& o : observersOf(key)) {
      if (o->live.load()) o->onChange(key);  // one removed earlier in this round is skipped
    }
  }

  void forget(const std::string& key, uint64_t id) {
    std::lock_guard lock(m);
    auto it = observers.find(key);
    if (it == observers.end()) return;
    it->second.erase(id);
    // Drops the key's empty inner map, so keys observed only briefly do not pile up.
    if (it->second.empty()) observers.erase(it);
  }

  const std::unique_ptr<UserDefaultsStore> store;  // thread-safe itself
  mutable std::mutex m;
  std::map<std::string, json> defaults;                                              // guarded by m
  std::map<std::string, std::map<uint64_t, std::shared_ptr<Observer>>> observers;  // guarded by m
  uint64_t nextId = 0;                                                               // guarded by m
};

UserDefaults::UserDefaults(std::unique_ptr<UserDefaultsStore> store)
    : impl_(std::make_shared<Impl>(store ? std::move(store) : makeMemoryDefaultsStore())) {}

UserDefaults::~UserDefaults() = default;

UserDefaults& UserDefaults::standard() {
  // Never destroyed: observers' tokens and late writers may outlive main().
  static UserDefaults* instance =
      new UserDefaults(makeFileDefaultsStore(Paths::preferencesFolder() + "/Volcraft.defaults.json"));
  return *instance;
}

void UserDefaults::registerDefaults(const std::map<std::string, json>& defaults) {
  std::lock_guard lock(impl_->m);
  for (const auto& [key, value] : defaults) impl_->defaults[key] = value;
}

bool UserDefaults::boolValue(const std::string& key) const {
  auto v = impl_->typed(key, [](const json& j) { return j.is_boolean(); });
  return v ? v->get<bool>() : false;
}

long long UserDefaults::intValue(const std::string& key) const {
  auto v = impl_->typed(key, [](const json& j) {
    // The library counts unsigned values as integers too. 9223372036854775808 is one above the
    // long long maximum and would not survive the conversion, so it is treated as a wrong type.
    return j.is_number_integer() &&
           (!j.is_number_unsigned() || j.get<uint64_t>() <= uint64_t(std::numeric_limits<long long>::max()));
  });
  return v ? v->get<long long>() : 0;
}

double UserDefaults::doubleValue(const std::string& key) const {
  auto v = impl_->typed(key, [](const json& j) { return j.is_number(); });
  return v ? v->get<double>() : 0.0;
}

std::string UserDefaults::stringValue(const std::string& key) const {
  auto v = impl_->typed(key, [](const json& j) { return j.is_string(); });
  return v ? v->get<std::string>() : std::string();
}

json UserDefaults::value(const std::string& key) const {
  auto v = impl_->typed(key, [](const json&) { return true; });
  return v ? *v : json();
}

void UserDefaults::set(const std::string& key, const json& value) {
  // Returns after remove(), which does its own notifying, so observers hear of the change once.
  if (value.is_null()) {
    remove(key);
    return;
  }
  impl_->store->set(key, value);
  impl_->notify(key);
}

void UserDefaults::remove(const std::string& key) {
  impl_->store->remove(key);
  impl_->notify(key);
}

ObserverToken UserDefaults::observe(const std::string& key, std::function<void(const std::string& key)> onChange) {
  auto observer = std::make_shared<Observer>();
  observer->onChange = std::move(onChange);
  uint64_t id = 0;
  {
    std::lock_guard lock(impl_->m);
    id = ++impl_->nextId;
    impl_->observers[key][id] = observer;
  }
  std::weak_ptr<Impl> weak = impl_;
  return ObserverToken([weak, key, id, observer] {
    // The flag goes first: it stops rounds that already hold a snapshot, while forget() only
    // affects later ones. If the Impl is gone, nothing remains to erase.
    observer->live.store(false);
    if (auto impl = weak.lock()) impl->forget(key, id);
  });
}

}  // namespace vc
