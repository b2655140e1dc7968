// TaskParam: the value of one numbered task parameter, as the interface hands
// it to TaskModule: a text (identifier, device path, mount point, name,
// password), a number (an integer, or a flag as 0/1), a list of texts, a
// macOS installer product record, the device model, or the identity of a
// disk a user confirmed for erasing. The module passes the
// value on unchanged; each task reads the kind it expects and treats any
// other kind as absent.
//
// A plain value: copies share the product record, the device model and the
// identity.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

class DeviceModule;
class MacOsProductEntry;
struct TargetDiskIdentity;

class TaskParam {
 public:
  TaskParam() = default;
  TaskParam(std::string text) : value_(std::move(text)) {}
  TaskParam(const char* text) : value_(std::string(text)) {}
  TaskParam(std::vector<std::string> texts) : value_(std::move(texts)) {}

  static TaskParam Number(int64_t number);
  static TaskParam Flag(bool flag) { return Number(flag ? 1 : 0); }
  static TaskParam Product(std::shared_ptr<const MacOsProductEntry> product);
  static TaskParam Device(std::shared_ptr<DeviceModule> device);
  static TaskParam Identity(std::shared_ptr<const TargetDiskIdentity> identity);

  // Null or nothing when the value is of another kind.
  const std::string* text() const { return std::get_if<std::string>(&value_); }
  std::optional<std::string> optionalText() const;
  std::optional<int64_t> number() const;
  // A number's truth: any number but 0.
  std::optional<bool> flag() const;
  const std::vector<std::string>* texts() const { return std::get_if<std::vector<std::string>>(&value_); }
  std::shared_ptr<const MacOsProductEntry> product() const;
  std::shared_ptr<DeviceModule> device() const;
  std::shared_ptr<const TargetDiskIdentity> identity() const;

  // For the daily log: the text itself, the number, "(a, b)" for a list, the
  // record's kind for the two objects, "(null)" for no value.
  std::string describe() const;

 private:
  using Value = std::variant<std::monostate, std::string, int64_t, std::vector<std::string>,
                             std::shared_ptr<const MacOsProductEntry>, std::shared_ptr<DeviceModule>,
                             std::shared_ptr<const TargetDiskIdentity>>;
  explicit TaskParam(Value value) : value_(std::move(value)) {}

  Value value_;
};
