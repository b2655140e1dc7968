/*
 * Puts files into the volumes of a disk image with host tools, without mounting anything. Each
 * content string first becomes a scratch file, which the tool then copies in. A FAT volume is
 * edited in place inside the image, while an NTFS volume is copied out, changed and written back.
 * A failure midway therefore leaves the earlier files in a FAT volume but nothing new in an NTFS
 * one.
 */
#include "machine/DemoFiles.h"

#include <fstream>
#include <set>

#include "image/HostTools.h"
#include "image/ImageFile.h"
#include "image/ScratchFile.h"

namespace macsim::DemoFiles {
namespace {

// Writes `content` to a scratch file and returns its path (removed with the object).
struct Source {
  ScratchFile file;
  Source(const std::string& folder, const std::string& content) : file(folder, 0) {
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before a tool reads it.
    if (file.ok()) std::ofstream(file.path(), std::ios::binary) << content;
  }
};

}  // namespace

bool addToFat(const std::string& image, uint64_t offset, const Files& files, const std::string& scratch, std::string* why) {
  // mtools takes a byte offset after the "@@": "disk.img@@1048576" addresses a volume that starts
  // 1 MiB into the image.
  const std::string volume = image + "@@" + std::to_string(offset);
  std::set<std::string> folders;
  for (const auto& [name, content] : files) {
    // The folders of a path, each made once, parents first.
    for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1)) {
      const std::string folder = name.substr(0, slash);
      if (!folders.insert(folder).second) continue;
      auto r = HostTools::run("mmd", {"-i", volume, "::" + folder});
      if (!r.ok()) {
        if (why) *why = HostTools::failure("mmd", r);
        return false;
      }
    }
    Source src(scratch, content);
    auto r = HostTools::run("mcopy", {"-i", volume, src.file.path(), "::" + name});
    if (!r.ok()) {
      if (why) *why = HostTools::failure("mcopy", r);
      return false;
    }
  }
  return true;
}

bool addToNtfs(const std::string& image, uint64_t offset, uint64_t length, const Files& files,
               const std::string& scratch, std::string* why) {
  ScratchFile volume(scratch, length);
  if (!volume.ok() || !ImageFile::copyToScratch(image, offset, volume.path(), length, why)) return false;
  for (const auto& [name, content] : files) {
    Source src(scratch, content);
    auto r = HostTools::run("ntfscp", {"-f", volume.path(), src.file.path(), name});
    if (!r.ok()) {
      if (why) *why = HostTools::failure("ntfscp", r);
      return false;
    }
  }
  return ImageFile::writeBackChanges(volume.path(), image, offset, length, why);
}

}  // namespace macsim::DemoFiles
