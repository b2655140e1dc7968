#include "Shared/CallbackGate.h"

#include <algorithm>

CallbackGate::Entry::Entry(State& s) : s_(s) {
  std::lock_guard lock(s_.m);
  if (!s_.open) return;
  s_.inside.push_back(std::this_thread::get_id());
  admitted = true;
}

CallbackGate::Entry::~Entry() {
  if (!admitted) return;
  std::lock_guard lock(s_.m);
  auto it = std::find(s_.inside.begin(), s_.inside.end(), std::this_thread::get_id());
  if (it != s_.inside.end()) s_.inside.erase(it);
  s_.cv.notify_all();
}

void CallbackGate::close() {
  const auto self = std::this_thread::get_id();
  std::unique_lock lock(state_->m);
  state_->open = false;
  // Calls on this very thread (the owner destroyed from inside a callback)
  // cannot be waited for; they return into the caller that is closing.
  state_->cv.wait(lock, [&] {
    return std::all_of(state_->inside.begin(), state_->inside.end(), [&](auto id) { return id == self; });
  });
}

bool CallbackGate::isOpen() const {
  std::lock_guard lock(state_->m);
  return state_->open;
}
