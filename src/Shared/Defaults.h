// Defaults: typed reads and writes of the keys of DefaultsKeys.h over the
// platform's user defaults. Making one registers the default of every key
// with its store (in memory, never written), so a key that holds nothing, or
// a value that does not fit the key's type, reads as the default.
//
// Threads: every member may be called from any thread, like the store.
#pragma once

#include <QString>

#include "Shared/DefaultsKeys.h"
#include "Platform/UserDefaults.h"

class Defaults {
 public:
  explicit Defaults(vc::UserDefaults& store);
  // Over vc::UserDefaults::standard(), made on first use.
  static Defaults& standard();

  vc::UserDefaults& store() const { return store_; }

  bool get(const DefaultsKey<bool>& k) const;
  int32_t get(const DefaultsKey<int32_t>& k) const;
  int64_t get(const DefaultsKey<int64_t>& k) const;
  uint64_t get(const DefaultsKey<uint64_t>& k) const;
  QString get(const TextKey& k) const;

  void set(const DefaultsKey<bool>& k, bool v);
  void set(const DefaultsKey<int32_t>& k, int32_t v);
  void set(const DefaultsKey<int64_t>& k, int64_t v);
  void set(const DefaultsKey<uint64_t>& k, uint64_t v);
  void set(const TextKey& k, const QString& v);

  // What start-up writes so that no state flag survives an earlier run: the
  // thirteen writes, in their order. Settings, speed-test values, language
  // and the first-launch flag keep their stored values.
  void resetStartupState();

 private:
  vc::UserDefaults& store_;
};
