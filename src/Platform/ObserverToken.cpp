#include "Platform/NotificationCenter.h"

namespace vc {

ObserverToken& ObserverToken::operator=(ObserverToken&& o) noexcept {
  if (this != &o) {
    reset();
    remove_ = std::move(o.remove_);
    o.remove_ = nullptr;
  }
  return *this;
}

void ObserverToken::reset() {
  // Cleared before the call: the removal may run code that reaches this token.
  auto remove = std::move(remove_);
  remove_ = nullptr;
  if (remove) remove();
}

}  // namespace vc
