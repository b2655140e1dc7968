// A FUSE driver (ntfs-3g, exfat-fuse) serving a volume at a folder, kept in
// the foreground by its own arguments, so that unmount() returns only once
// the driver has written everything back and ended. The driver's output
// goes nowhere. Root only: where FUSE is missing, mounted() stays false and
// the test skips.
#pragma once

#include <string>
#include <vector>

#include "helpers/SweepTools.h"

namespace vctest {

class FuseMount {
 public:
  // `argv`: the driver and its arguments, the folder `at` last; `at` is made.
  FuseMount(const std::vector<std::string>& argv, std::string at) : mount_(argv, std::move(at)) {}
  FuseMount(const FuseMount&) = delete;
  FuseMount& operator=(const FuseMount&) = delete;

  bool mounted() const { return mount_.mounted(); }
  void unmount() { mount_.unmount(); }

 private:
  vcsweep::DriverMount mount_;
};

// /dev/fuse can be opened and mounts are allowed.
bool fuseAvailable();

}  // namespace vctest
