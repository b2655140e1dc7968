#include "tools/StagingImage.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "image/HostTools.h"

namespace macsim {
namespace {

constexpr uint64_t kSector = 512;
constexpr uint64_t kEntry = 32;

uint64_t roundUp(uint64_t v, uint64_t unit) { return (v + unit - 1) / unit * unit; }

// The top folder's entries: each file's short entry and its long name's,
// 13 characters to an entry (UTF-8 bytes count high: never too few).
uint64_t rootEntries(const std::vector<StagingImage::File>& files) {
  uint64_t entries = 16;
  for (const auto& f : files) entries += 1 + (std::filesystem::path(f.path).filename().string().size() + 12) / 13;
  return roundUp(entries, kSector / kEntry);
}

// Zeros written over every hole, so that each byte of the image is stored.
bool fillHoles(int fd, uint64_t size) {
  const std::string zeros(64 << 10, '\0');
  for (off_t at = ::lseek(fd, 0, SEEK_HOLE); at >= 0 && static_cast<uint64_t>(at) < size;) {
    const off_t data = ::lseek(fd, at, SEEK_DATA);
    const uint64_t end = data < 0 ? size : static_cast<uint64_t>(data);
    for (uint64_t put = static_cast<uint64_t>(at); put < end;) {
      const ssize_t w = ::pwrite(fd, zeros.data(), std::min<uint64_t>(zeros.size(), end - put), static_cast<off_t>(put));
      if (w <= 0) return false;
      put += static_cast<uint64_t>(w);
    }
    at = end >= size ? -1 : ::lseek(fd, static_cast<off_t>(end), SEEK_HOLE);
  }
  return true;
}

}  // namespace

uint64_t StagingImage::sizeFor(const std::vector<File>& files) {
  uint64_t data = 0;
  for (const auto& f : files) data += roundUp(f.size, kSector);
  // mkfs.fat wants some clusters beyond the files' (and rounds its FAT up).
  const uint64_t clusters = data / kSector + 128;
  const uint64_t fat = roundUp((clusters + 2) * 2, kSector);
  // mkfs.fat makes no volume of a few sectors.
  return std::max<uint64_t>(64 << 10, kSector * 8 + 2 * fat + rootEntries(files) * kEntry + clusters * kSector);
}

std::optional<StagingImage> StagingImage::make(const std::vector<File>& files, std::string* why) {
  const uint64_t size = sizeFor(files);
  vc::UniqueFd fd(::memfd_create("staging-image", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (!fd || ::ftruncate(fd.get(), static_cast<off_t>(size)) != 0) {
    *why = "cannot make a staging image";
    return std::nullopt;
  }
  HostTools::ToolStart how;
  how.device = fd.get();
  // A geometry of one sector to a track: mkfs.fat then uses every sector
  // (it rounds a volume down to whole tracks).
  vc::ProcessResult made = HostTools::start(
      "mkfs.fat", {"-s", "1", "-S", "512", "-R", "1", "-g", "1/1", "-r", std::to_string(rootEntries(files)), "/dev/fd/3"},
      how);
  std::vector<std::string> args = {"-Q", "-i", "/dev/fd/3", "--"};
  for (const auto& f : files) args.push_back(f.path);
  args.push_back("::/");
  vc::ProcessResult copied = made.ok() ? HostTools::start("mcopy", args, how) : made;
  if (!copied.ok()) {
    *why = HostTools::failure(made.ok() ? "mcopy" : "mkfs.fat", copied);
    return std::nullopt;
  }
  constexpr int kSeals = F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL;
  if (!fillHoles(fd.get(), size) || ::fcntl(fd.get(), F_ADD_SEALS, kSeals) != 0 || ::lseek(fd.get(), 0, SEEK_SET) != 0) {
    *why = "cannot seal a staging image";
    return std::nullopt;
  }
  return StagingImage(std::move(fd));
}

}  // namespace macsim
