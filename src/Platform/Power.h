// Power: assertions against idle sleep, display sleep and disk sleep. On this
// machine an assertion is only recorded; nothing changes the host's power
// settings.
//
// Threads: every operation may be called from any thread; the record is
// guarded by m_. setShared() must not race with a caller still using the
// previous shared instance.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace vc {

class Power {
 public:
  enum class Kind { PreventIdleSleep, PreventDiskIdle, PreventDisplaySleep };
  using AssertionId = uint32_t;  // 0 is never a valid id

  virtual ~Power() = default;
  virtual AssertionId create(Kind kind, const std::string& reason);  // never 0
  virtual bool release(AssertionId id);  // false for an unknown id
  std::vector<std::pair<AssertionId, std::string>> active() const;  // in creation order

  static Power& shared();
  static void setShared(Power* power);  // nullptr restores the default

 protected:
  mutable std::mutex m_;
  AssertionId next_ = 1;                                     // guarded by m_
  std::vector<std::pair<AssertionId, std::string>> active_;  // guarded by m_
};

}  // namespace vc
