/*
 * Attaches an image to a free loop device through losetup and remembers the path it prints; an
 * empty path means nothing is attached.
 */
#include "support/LoopDevice.h"

#include "Platform/ProcessRunner.h"

namespace vctest {
namespace {

vc::ProcessResult losetup(const std::vector<std::string>& args) {
  vc::ProcessSpec spec;
  spec.program = "losetup";
  spec.args = args;
  return vc::ProcessRunner::shared().run(spec);
}

}  // namespace

LoopDevice::LoopDevice(const std::string& image, uint32_t sectorSize) {
  const vc::ProcessResult r = losetup({"-f", "--show", "--sector-size", std::to_string(sectorSize), image});
  if (r.ok()) path_ = r.out.substr(0, r.out.find('\n'));
}

bool LoopDevice::Detach() {
  if (path_.empty()) return true;
  const bool ok = losetup({"-d", path_}).ok();
  // Cleared even after a failure, so the destructor does not detach a second time, when the same
  // path might already name another device.
  path_.clear();
  return ok;
}

}  // namespace vctest
