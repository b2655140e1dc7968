#include "tools/CheckedPackage.h"

#include <unistd.h>

#include <cerrno>
#include <set>

#include "core/Digest.h"
#include "tools/PackageArchive.h"
#include "tools/Pinned.h"

namespace macsim::CheckedPackage {
namespace {

// The whole content of `fd` hashed with the kind `hexLength` names, read from its start.
std::string digestOf(int fd, uint64_t size, size_t hexLength) {
  Digest digest(hexLength);
  std::string buffer(1 << 16, '\0');
  for (uint64_t done = 0; done < size;) {
    const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {};
    digest.add(buffer.data(), static_cast<size_t>(n));
    done += static_cast<uint64_t>(n);
  }
  return digest.hex();
}

bool fail(std::string* why, const std::string& text) {
  if (why) *why = text;
  return false;
}

bool sealedFile(int fd, uint64_t* size, std::string* why) {
  const auto sealed = Pinned::sealedSize(fd);
  if (!sealed) return fail(why, "the package was not handed over as a sealed copy root can read");
  *size = *sealed;
  return true;
}

bool named(int fd, uint64_t size, const std::map<std::string, std::string>& digests, std::string* why) {
  std::set<size_t> kinds;
  for (const auto& [name, hex] : digests) kinds.insert(hex.size());
  for (size_t kind : kinds) {
    const std::string mine = digestOf(fd, size, kind);
    for (const auto& [name, hex] : digests) {
      if (Digest::sameHex(mine, hex)) return true;
    }
  }
  return fail(why, digests.empty() ? "no digest was named for the package" : "the package has no digest that was named");
}

}  // namespace

std::map<std::string, std::string> namedDigests(const std::vector<std::string>& args) {
  std::map<std::string, std::string> named;
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] != "-pkgDigest") continue;
    const size_t eq = args[i + 1].find('=');
    if (eq != std::string::npos) named[args[i + 1].substr(0, eq)] = args[i + 1].substr(eq + 1);
  }
  return named;
}

std::optional<std::map<std::string, std::string>> appDigests(int fd, const std::map<std::string, std::string>& digests,
                                                             std::string* why) {
  uint64_t size = 0;
  if (!sealedFile(fd, &size, why) || !named(fd, size, digests, why)) return std::nullopt;
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  auto members = PackageArchive::read(path, why);
  if (!members) return std::nullopt;
  return Pinned::appDigests(path, *members);
}

}  // namespace macsim::CheckedPackage
