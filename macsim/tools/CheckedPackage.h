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

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace macsim::CheckedPackage {

// The digests an installer call names ("-pkgDigest NAME=HEX"), by file name.
std::map<std::string, std::string> namedDigests(const std::vector<std::string>& args);

// The digest of each application in the package open as `fd` (as
// Pinned::appDigests gives it), when `fd` is a sealed memory file, readable,
// whose digest is one of `digests`; nothing (with `why`) otherwise.
std::optional<std::map<std::string, std::string>> appDigests(int fd, const std::map<std::string, std::string>& digests,
                                                             std::string* why);

}  // namespace macsim::CheckedPackage
