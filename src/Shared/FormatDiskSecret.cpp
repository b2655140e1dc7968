#include "Shared/FormatDiskSecret.h"

namespace {

// Overwrites the characters before letting go of them, so the secret does
// not linger in freed memory.
void wipe(QString& s) {
  if (!s.isDetached()) {
    s = QString();
    return;
  }
  s.fill(QChar(0));
  s.clear();
}

}  // namespace

FormatDiskSecret& FormatDiskSecret::shared() {
  static FormatDiskSecret secret;
  return secret;
}

void FormatDiskSecret::set(const QString& password, const QString& hint) {
  std::lock_guard lock(mutex_);
  wipe(value_.password);
  wipe(value_.hint);
  value_ = {password, hint};
}

FormatDiskSecret::Value FormatDiskSecret::take() {
  std::lock_guard lock(mutex_);
  Value out = std::move(value_);
  value_ = {};
  return out;
}

void FormatDiskSecret::clear() {
  std::lock_guard lock(mutex_);
  wipe(value_.password);
  wipe(value_.hint);
}

bool FormatDiskSecret::isEmpty() const {
  std::lock_guard lock(mutex_);
  return value_.password.isEmpty() && value_.hint.isEmpty();
}
