#include "LogicalLayer/TaskModule/TaskParam.h"

TaskParam TaskParam::Number(int64_t number) { return TaskParam(Value(number)); }

TaskParam TaskParam::Product(std::shared_ptr<const MacOsProductEntry> product) {
  return TaskParam(Value(std::move(product)));
}

TaskParam TaskParam::Device(std::shared_ptr<DeviceModule> device) { return TaskParam(Value(std::move(device))); }

TaskParam TaskParam::Identity(std::shared_ptr<const TargetDiskIdentity> identity) {
  return TaskParam(Value(std::move(identity)));
}

std::optional<std::string> TaskParam::optionalText() const {
  if (const auto* t = text()) return *t;
  return std::nullopt;
}

std::optional<int64_t> TaskParam::number() const {
  if (const auto* n = std::get_if<int64_t>(&value_)) return *n;
  return std::nullopt;
}

std::optional<bool> TaskParam::flag() const {
  if (const auto n = number()) return *n != 0;
  return std::nullopt;
}

std::shared_ptr<const MacOsProductEntry> TaskParam::product() const {
  const auto* p = std::get_if<std::shared_ptr<const MacOsProductEntry>>(&value_);
  return p ? *p : nullptr;
}

std::shared_ptr<DeviceModule> TaskParam::device() const {
  const auto* p = std::get_if<std::shared_ptr<DeviceModule>>(&value_);
  return p ? *p : nullptr;
}

std::shared_ptr<const TargetDiskIdentity> TaskParam::identity() const {
  const auto* p = std::get_if<std::shared_ptr<const TargetDiskIdentity>>(&value_);
  return p ? *p : nullptr;
}

std::string TaskParam::describe() const {
  if (const auto* t = text()) return *t;
  if (const auto n = number()) return std::to_string(*n);
  if (const auto* list = texts()) {
    std::string out = "(";
    for (size_t i = 0; i < list->size(); ++i) out += (i ? ", " : "") + (*list)[i];
    return out + ")";
  }
  if (std::holds_alternative<std::shared_ptr<const MacOsProductEntry>>(value_)) return "MacOsProductEntry";
  if (std::holds_alternative<std::shared_ptr<DeviceModule>>(value_)) return "DeviceModule";
  if (std::holds_alternative<std::shared_ptr<const TargetDiskIdentity>>(value_)) return "TargetDiskIdentity";
  return "(null)";
}
