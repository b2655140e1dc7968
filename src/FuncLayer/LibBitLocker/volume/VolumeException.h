// Errors of the BitLocker engine's volume access. Read and write failures
// are raised inside the engine and caught at its edge (the facade, the plain
// volume); their messages are fixed English texts.
#pragma once

#include <cstring>
#include <stdexcept>
#include <string>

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

// A write or flush the disk did not take: "<what>: the disk did not take a
// write: <the system's words>"; systemWords() alone ("Input/output error").
class DiskWriteException : public WriterException {
 public:
  DiskWriteException(const std::string& what, int error)
      : WriterException(what + ": the disk did not take a write: " + std::strerror(error)),
        words_(std::strerror(error)) {}
  const std::string& systemWords() const { return words_; }

 private:
  std::string words_;
};

}  // namespace volume
