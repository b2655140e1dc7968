// StepJump: how a feature's screens ask their container for another step.
// The screen posts the feature's jump notification with "fromIndex" (the
// step being left) and "toIndex" (the step to show), both cases of the
// feature's step enumeration; the container reads them back as cases of its
// own enumeration and does nothing when either is missing or of another
// kind (an integer in place of a case included).
#pragma once

#include <optional>
#include <utility>

#include "Shared/UserInfoKeys.h"
#include "Platform/NotificationCenter.h"

template <class Step>
vc::UserInfo stepJumpInfo(Step from, Step to) {
  return {{UserInfoKey::fromIndex, from}, {UserInfoKey::toIndex, to}};
}

template <class Step>
void postStepJump(const char* name, Step from, Step to,
                  vc::NotificationCenter& center = vc::NotificationCenter::defaultCenter()) {
  center.post(name, stepJumpInfo(from, to));
}

// The (from, to) pair of a step-jump notification, or nullopt.
template <class Step>
std::optional<std::pair<Step, Step>> readStepJump(const vc::Notification& n) {
  const Step* from = n.get<Step>(UserInfoKey::fromIndex);
  if (!from) return std::nullopt;
  const Step* to = n.get<Step>(UserInfoKey::toIndex);
  if (!to) return std::nullopt;
  return std::make_pair(*from, *to);
}
