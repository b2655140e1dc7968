// Errors of the BitLocker engine's volume access. Read and write failures
// are raised inside the engine and caught at its edge (the facade, the plain
// volume); their messages are fixed English texts.
#pragma once

#include <stdexcept>

namespace volume {

class VolumeManagerException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "Failed to read data", "Failed to read boot record".
class ReaderException : public VolumeManagerException {
 public:
  using VolumeManagerException::VolumeManagerException;
};

// "Failed to write data".
class WriterException : public VolumeManagerException {
 public:
  using VolumeManagerException::VolumeManagerException;
};

}  // namespace volume
