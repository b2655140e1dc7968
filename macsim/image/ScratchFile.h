// ScratchFile: a sparse temporary file that is removed with the object.
//
// Its name carries the process id ("scratch-<pid>-XXXXXX"), so the files of
// a call that was killed can be told from those of a live one and removed
// by the next call (removeAbandoned).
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
  // The system's error (errno) that kept the file from being made; 0 when it was.
  int error() const { return error_; }
  const std::string& path() const { return path_; }

  // Removes the scratch files in `folder` whose process has ended.
  static void removeAbandoned(const std::string& folder);

 private:
  std::string path_;
  int error_ = 0;
};

}  // namespace macsim
