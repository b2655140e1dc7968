#include "tools/CheckedPackage.h"

#include <unistd.h>

#include <cerrno>
#include <memory>

#include "core/Digest.h"
#include "tools/PackageArchive.h"
#include "tools/Pinned.h"

namespace macsim::CheckedPackage {
namespace {

constexpr size_t kChunk = 1 << 16;

bool fail(std::string* why, const std::string& text) {
  if (why) *why = text;
  return false;
}

// The whole content of `fd` read once from its start, hashed with every
// kind the named digests use; whether one of them is named. False too when
// `goOn` says no between chunks.
bool named(int fd, uint64_t size, const std::map<std::string, std::string>& digests, const std::function<bool()>& goOn,
           std::string* why, std::vector<std::string>* found) {
  std::map<size_t, std::unique_ptr<Digest>> kinds;
  for (const auto& [name, hex] : digests) {
    if (!kinds.count(hex.size())) kinds[hex.size()] = std::make_unique<Digest>(hex.size());
  }
  if (kinds.empty()) return fail(why, "no digest was named for the package");
  std::string buffer(kChunk, '\0');
  for (uint64_t done = 0; done < size;) {
    if (goOn && !goOn()) return fail(why, "the package was not read whole");
    const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(why, "the package cannot be read");
    for (auto& [kind, digest] : kinds) digest->add(buffer.data(), static_cast<size_t>(n));
    done += static_cast<uint64_t>(n);
  }
  bool matched = false;
  for (auto& [kind, digest] : kinds) {
    const std::string mine = digest->hex();
    if (found) found->push_back(mine);
    for (const auto& [name, hex] : digests) matched = matched || Digest::sameHex(mine, hex);
  }
  return matched || fail(why, "the package has no digest that was named");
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

std::optional<uint64_t> packageSize(int fd, std::string* why) {
  const auto sealed = Pinned::sealedSize(fd);
  if (!sealed) fail(why, "the package was not handed over as a sealed copy root can read");
  else if (*sealed > PackageArchive::kMaxBytes) fail(why, "the package's copy is larger than any package");
  else if (!Pinned::sealedWithin(fd, PackageArchive::kMaxBytes)) fail(why, "the package's copy is mostly holes");
  else return sealed;
  return std::nullopt;
}

std::optional<std::map<std::string, std::string>> appDigests(int fd, const std::map<std::string, std::string>& digests,
                                                             std::string* why, const std::function<bool()>& goOn,
                                                             std::vector<std::string>* found) {
  const auto size = packageSize(fd, why);
  if (!size || !named(fd, *size, digests, goOn, why, found)) return std::nullopt;
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  auto members = PackageArchive::read(path, why);
  if (!members) return std::nullopt;
  auto apps = Pinned::appDigests(path, *members, goOn);
  if (!apps) fail(why, "the package was not read whole");
  return apps;
}

}  // namespace macsim::CheckedPackage
