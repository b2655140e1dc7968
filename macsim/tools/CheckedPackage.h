// CheckedPackage: what root's monitor records of a package its installer
// installed, taken from nothing but its own reading.
//
// The worker (the user's process) hands over its pinned copy of the package
// open (Pinned::PinnedFile): a memory file sealed against any change, so
// the bytes root reads are the bytes the worker installed from. Root reads
// them itself, takes their digest, and goes on only when it is one the
// installer's command line named (-pkgDigest), as root received that line
// before the drop. It then reads the package's applications and their
// digests from the same bytes. What the worker says about the package, or
// about any application, is not asked.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace macsim::CheckedPackage {

// The digests an installer call names ("-pkgDigest NAME=HEX"), by file name.
std::map<std::string, std::string> namedDigests(const std::vector<std::string>& args);

// The size of the package open as `fd` when root may read it: a sealed
// memory file, readable, no larger than any package the installer takes and
// mostly stored bytes (Pinned::sealedWithin); nothing (with `why`) otherwise.
std::optional<uint64_t> packageSize(int fd, std::string* why);

// The digest of each application in the package open as `fd` (as
// Pinned::appDigests gives it), when packageSize() takes it and its digest
// is one of `digests`; nothing (with `why`) otherwise. The bytes are read
// once for the digest, every named kind at once, then once more for the
// applications; `goOn` (when given) is asked before every chunk, and
// nothing comes once it says no. `found` (when given) gets the package's
// digest of every kind taken, once the package was read whole.
std::optional<std::map<std::string, std::string>> appDigests(int fd, const std::map<std::string, std::string>& digests,
                                                             std::string* why, const std::function<bool()>& goOn = {},
                                                             std::vector<std::string>* found = nullptr);

}  // namespace macsim::CheckedPackage
