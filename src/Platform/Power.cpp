/*
 * Keeps a list of held assertions, each an id with its reason: create() adds an entry, release()
 * removes it by id, active() copies the list, and shared() picks the instance callers use.
 */
#include "Platform/Power.h"

#include <algorithm>
#include <atomic>

namespace vc {
namespace {

std::atomic<Power*> installed{nullptr};

}  // namespace

Power::AssertionId Power::create(Kind, const std::string& reason) {
  std::lock_guard lock(m_);
  auto inUse = [this](AssertionId id) {
    return std::any_of(active_.begin(), active_.end(), [id](const auto& a) { return a.first == id; });
  };
  // After a wrap-around, skip 0 and ids still held.
  while (next_ == 0 || inUse(next_)) ++next_;
  const AssertionId id = next_++;
  active_.emplace_back(id, reason);
  return id;
}

bool Power::release(AssertionId id) {
  std::lock_guard lock(m_);
  auto it = std::find_if(active_.begin(), active_.end(), [id](const auto& a) { return a.first == id; });
  if (it == active_.end()) return false;
  active_.erase(it);
  return true;
}

std::vector<std::pair<Power::AssertionId, std::string>> Power::active() const {
  std::lock_guard lock(m_);
  return active_;
}

Power& Power::shared() {
  static Power real;
  // The installed instance is not owned, so whoever installs it must keep it alive until it is
  // replaced.
  Power* power = installed.load();
  return power ? *power : real;
}

void Power::setShared(Power* power) { installed.store(power); }

}  // namespace vc
