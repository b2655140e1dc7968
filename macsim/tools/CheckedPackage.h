// CheckedPackage: what root's monitor records of a package its installer
// installed, taken from nothing but its own reading.
//
// The worker (the user's process) sends the bytes of its pinned copy of the
// package, the copy it installed from, on the channel: root reads them as
// they come, once, taking their digest (every kind the call named at once)
// and, as the archive's headers go by, each application's files' digests.
// Only when the whole package came and its digest is one the installer's
// command line named (-pkgDigest), as root received that line before the
// drop, are the applications' digests taken: the same bytes gave both, so
// they are the applications of that very package. What the worker says
// about the package, or about any application, is not asked. Root holds
// one header block and a digest per file, never the package.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Digest.h"
#include "tools/PackageArchive.h"

namespace macsim::CheckedPackage {

// The digests an installer call names ("-pkgDigest NAME=HEX"), by file name.
std::map<std::string, std::string> namedDigests(const std::vector<std::string>& args);

// A package of `total` bytes read as it comes (add(), in order, exactly
// `total` bytes), checked against `digests` (label -> hex).
class Stream {
 public:
  Stream(uint64_t total, const std::map<std::string, std::string>& digests);
  void add(const char* bytes, size_t n);
  // Once every byte came: the digest of each application (as
  // Pinned::treeDigest gives it), when the package's digest is one of
  // those named and its archive is one the installer takes; nothing (with
  // `why`) otherwise. `found` gets the package's digest of every kind taken.
  std::optional<std::map<std::string, std::string>> finish(std::string* why, std::vector<std::string>* found);

 private:
  void parse(const char* bytes, size_t n);
  void onHeader();
  void endMember();

  uint64_t total_, at_ = 0;
  std::map<std::string, std::string> named_;
  std::map<size_t, std::unique_ptr<Digest>> kinds_;
  // The archive as it goes by: the next header, the member being read.
  char block_[PackageArchive::kBlock] = {};
  size_t inBlock_ = 0;
  uint64_t nextHeader_ = 0, dataEnd_ = 0;
  bool ended_ = false;
  size_t members_ = 0;
  std::string refusal_;
  std::optional<PackageArchive::Member> reading_;
  std::unique_ptr<Digest> file_;
  std::map<std::string, std::vector<std::string>> lines_;  // by application
};

}  // namespace macsim::CheckedPackage
