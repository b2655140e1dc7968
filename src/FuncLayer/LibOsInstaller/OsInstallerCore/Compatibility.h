// Compatibility: whether a catalog product may be offered on this Mac.
//
// Products are excluded only by three rules: macOS 12 to 15 on an Intel
// build, macOS 10 on Apple silicon, and macOS 10 on a model the product
// excludes unless its board-ID list names this Mac. The supported lists can
// only confirm a product. A product without a version is never compatible.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class Hardware;
class MacOsProductEntry;

struct HardwareIdentity {
  // Each asked only when a rule needs it, so a test can count the reads.
  std::function<std::optional<std::string>()> boardID;
  std::function<std::optional<std::string>()> deviceID;
  std::function<std::optional<std::string>()> modelIdentifier;
  uint64_t architecture = 1;

  static HardwareIdentity of(std::shared_ptr<const Hardware> hardware);
};

bool isCompatible(const MacOsProductEntry* product, const HardwareIdentity& identity);
