// Device nodes of one partition for engine tests: "/dev/disk9s1" is
// `length` bytes at `offset` of the disk image `path`; nothing else resolves.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/DeviceNodes.h"

namespace vctest {

class PartitionNodes : public vc::DeviceNodes {
 public:
  static constexpr const char* kPath = "/dev/disk9s1";

  PartitionNodes(std::string path, uint64_t offset, uint64_t length)
      : path_(std::move(path)), offset_(offset), length_(length) {}
  std::optional<vc::DeviceWindow> resolve(std::string_view devicePath) const override {
    if (devicePath != kPath) return std::nullopt;
    vc::DeviceWindow w;
    w.identifier = "disk9s1";
    w.wholeDisk = "disk9";
    w.backingPath = path_;
    w.offset = offset_;
    w.length = length_;
    return w;
  }

 private:
  std::string path_;
  uint64_t offset_;
  uint64_t length_;
};

}  // namespace vctest
