#include "image/ScratchFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace macsim {

ScratchFile::ScratchFile(const std::string& folder, uint64_t size) {
  ::mkdir(folder.c_str(), 0755);
  std::string pattern = folder + "/scratch-XXXXXX";
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) return;
  bool sized = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
  ::close(fd);
  if (sized) path_ = pattern;
  else ::unlink(pattern.c_str());
}

ScratchFile::~ScratchFile() {
  if (!path_.empty()) ::unlink(path_.c_str());
}

}  // namespace macsim
