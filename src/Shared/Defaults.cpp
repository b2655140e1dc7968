/*
 * Turns typed keys into reads and writes of a JSON-valued store. The constructor hands the store a
 * table of defaults built from the key constants, and only then do reads make sense for every
 * type. Integer and text reads check the stored JSON themselves and fall back to the key's own
 * default, while bool reads leave both to the store. Writes go straight through by key text.
 */
#include "Shared/Defaults.h"

#include <nlohmann/json.hpp>

#include <limits>
#include <map>

namespace {

using nlohmann::json;

// One loop per value type, since a braced list of pointers needs a single element type. Entries
// are filed under the stored text, so isAppFirstLaunch lands under "isAppFirstLaunch1". A new key
// must be added to the loop of its type.
std::map<std::string, json> registeredDefaults() {
  using namespace DefaultsKeys;
  std::map<std::string, json> d;
  for (const auto* k : {&isAppFirstLaunch, &startupAtLogin, &showDockIcon, &showMenuBarIcon, &autoCheckUpdate,
                        &shutDownAfterCloneProcessCompleted, &shutDownAfterOSInstallerProcessCompleted,
                        &shutDownAfterFat2ExFatProcessCompleted, &shutDownAfterBitLockerProcessCompleted, &isTasking,
                        &isAlertShowing, &isSelectedDisk, &isSelectedBottomList, &isEnterMainVC,
                        &isInstalledNTFSDriver, &lockBitLockerWhileSystemHibernating,
                        &ignoreHibernationFileWhenMountingNTFS}) {
    d[k->key] = k->defaultValue;
  }
  for (const auto* k : {&queueSizeValue1, &queueSizeValue2, &queueSizeValue3, &queueSizeValue4, &workerThreadsValue1,
                        &workerThreadsValue2, &workerThreadsValue3, &workerThreadsValue4}) {
    d[k->key] = k->defaultValue;
  }
  for (const auto* k : {&currentLanguageIndex, &spaceAnalyzingVCNum}) d[k->key] = k->defaultValue;
  d[cloneModuleTaskId.key] = cloneModuleTaskId.defaultValue;
  for (const auto* k : {&taskingName, &osName, &currentLanguageCode, &bitLockerAccountSite}) d[k->key] = k->defaultValue;
  return d;
}

// The stored value when it is an integer that fits T, else nullopt.
template <class T>
std::optional<T> storedInteger(const json& v) {
  // Tested first because is_number_integer() is true for unsigned values too. The JSON parser
  // makes 8 unsigned and -8 signed, while an int set from code is signed, so both forms must be
  // read. For int32_t, 3000000000 exceeds 2147483647 and gives nullopt.
  if (v.is_number_unsigned()) {
    auto u = v.get<uint64_t>();
    if (u <= static_cast<uint64_t>(std::numeric_limits<T>::max())) return static_cast<T>(u);
    return std::nullopt;
  }
  if (v.is_number_integer()) {
    auto i = v.get<int64_t>();
    if constexpr (std::is_signed_v<T>) {
      if (i >= std::numeric_limits<T>::min() && i <= std::numeric_limits<T>::max()) return static_cast<T>(i);
    } else if (i >= 0) {
      // No upper check is needed: the one unsigned type read here is uint64_t, which holds every
      // non-negative int64_t.
      return static_cast<T>(i);
    }
  }
  // Reached by a negative number for an unsigned key, a signed one out of range, and by text,
  // bool, null or a fraction such as 8.5.
  return std::nullopt;
}

}  // namespace

Defaults::Defaults(vc::UserDefaults& store) : store_(store) { store_.registerDefaults(registeredDefaults()); }

Defaults& Defaults::standard() {
  static Defaults* defaults = new Defaults(vc::UserDefaults::standard());  // lives as long as the store
  return *defaults;
}

// k.defaultValue is not consulted here, so a bool key's default counts only through its
// registration.
bool Defaults::get(const DefaultsKey<bool>& k) const { return store_.boolValue(k.key); }

int32_t Defaults::get(const DefaultsKey<int32_t>& k) const {
  return storedInteger<int32_t>(store_.value(k.key)).value_or(k.defaultValue);
}

int64_t Defaults::get(const DefaultsKey<int64_t>& k) const {
  return storedInteger<int64_t>(store_.value(k.key)).value_or(k.defaultValue);
}

uint64_t Defaults::get(const DefaultsKey<uint64_t>& k) const {
  return storedInteger<uint64_t>(store_.value(k.key)).value_or(k.defaultValue);
}

QString Defaults::get(const TextKey& k) const {
  // The type is tested before get<std::string>(), which throws on a JSON value that is not a
  // string.
  json v = store_.value(k.key);
  return QString::fromStdString(v.is_string() ? v.get<std::string>() : std::string(k.defaultValue));
}

void Defaults::set(const DefaultsKey<bool>& k, bool v) { store_.set(k.key, v); }
void Defaults::set(const DefaultsKey<int32_t>& k, int32_t v) { store_.set(k.key, v); }
void Defaults::set(const DefaultsKey<int64_t>& k, int64_t v) { store_.set(k.key, v); }
void Defaults::set(const DefaultsKey<uint64_t>& k, uint64_t v) { store_.set(k.key, v); }
void Defaults::set(const TextKey& k, const QString& v) { store_.set(k.key, v.toStdString()); }

// Each write is a separate call to the store, so another thread may read some flags already reset
// and others not yet. A null QString turns into an empty std::string, so the text keys are stored
// as empty text rather than removed.
void Defaults::resetStartupState() {
  using namespace DefaultsKeys;
  set(isSelectedBottomList, false);
  set(isTasking, false);
  set(taskingName, QString());
  set(isAlertShowing, false);
  set(osName, QString());
  set(isEnterMainVC, false);
  set(isSelectedDisk, false);
  set(cloneModuleTaskId, uint64_t(0));
  set(spaceAnalyzingVCNum, int64_t(0));
  set(shutDownAfterCloneProcessCompleted, false);
  set(shutDownAfterOSInstallerProcessCompleted, false);
  set(shutDownAfterFat2ExFatProcessCompleted, false);
  set(shutDownAfterBitLockerProcessCompleted, false);
}
