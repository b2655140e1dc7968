// A loop device over an image file, of a given logical sector size, detached
// when the object goes. Root only: where losetup is not allowed, path() is
// empty and the test skips.
#pragma once

#include <cstdint>
#include <string>

namespace vctest {

class LoopDevice {
 public:
  LoopDevice(const std::string& image, uint32_t sectorSize);
  ~LoopDevice() { Detach(); }
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;

  const std::string& path() const { return path_; }
  bool Detach();

 private:
  std::string path_;
};

}  // namespace vctest
