// A FUSE driver (ntfs-3g, exfat-fuse) serving a volume at a folder, kept in
// the foreground by its own arguments, so that unmount() returns only once
// the driver has written everything back and ended. The driver's output
// goes nowhere. Root only: where FUSE is missing, mounted() stays false and
// the test skips.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vctest {

class FuseMount {
 public:
  // `argv`: the driver and its arguments, the folder `at` last; `at` is made.
  FuseMount(const std::vector<std::string>& argv, std::string at);
  ~FuseMount() { unmount(); }
  FuseMount(const FuseMount&) = delete;
  FuseMount& operator=(const FuseMount&) = delete;

  bool mounted() const;
  void unmount();

 private:
  std::string at_;
  pid_t pid_ = -1;
};

// /dev/fuse can be opened and mounts are allowed.
bool fuseAvailable();

}  // namespace vctest
