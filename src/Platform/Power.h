// Power: assertions against idle sleep and disk sleep. On this machine an
// assertion is only recorded (and, where available, an inhibitor is held).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace vc {

class Power {
 public:
  enum class Kind { PreventIdleSleep, PreventDiskIdle };
  using AssertionId = uint32_t;  // 0 is never a valid id

  virtual ~Power() = default;
  virtual AssertionId create(Kind kind, const std::string& reason);
  virtual bool release(AssertionId id);  // false for an unknown id
  std::vector<std::pair<AssertionId, std::string>> active() const;

  static Power& shared();
  static void setShared(Power* power);  // nullptr restores the default

 protected:
  mutable std::mutex m_;
  AssertionId next_ = 1;
  std::vector<std::pair<AssertionId, std::string>> active_;
};

}  // namespace vc
