// ScratchFile: a sparse temporary file that is removed with the object.
#pragma once

#include <cstdint>
#include <string>

namespace macsim {

class ScratchFile {
 public:
  ScratchFile(const std::string& folder, uint64_t size);
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace macsim
