/*
 * Plans and then makes the copy of a folder tree into a FAT volume, with every write going through
 * HostTools::runCommand. plan walks the tree once and sorts what it finds into three queues:
 * folders to make, batches of small files, and large files sent singly. refusal only compares
 * these queues and their counts with the limits, so it can be called before anything is written.
 * run then replays the queues in a fixed order, folders first, because the files need their
 * folders to exist. The queues hold paths, not contents, so the source tree must stay in place
 * until run returns.
 */
#include "tools/MediaCopy.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <string_view>

#include "Platform/FolderFd.h"
#include "Platform/UniqueFd.h"
#include "core/MonitorSession.h"
#include "image/Backing.h"
#include "image/DeviceCommand.h"
#include "image/HostTools.h"
#include "tools/Pinned.h"

namespace macsim {
namespace {

// The top folder has depth 0, so folders at depths 0 to 63 are read and one at depth 64 makes the
// whole plan fail.
constexpr int kMaxDepth = 64;

// Gives a failure found in this process the shape of a tool that ran and exited 1, so run has one
// kind of result for both.
vc::ProcessResult failed(const std::string& why) {
  vc::ProcessResult r;
  r.started = true;
  r.exitStatus = 1;
  r.err = why;
  return r;
}

bool shortNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || std::string_view("_-!#$%&'()@^`{}~").find(c) != std::string_view::npos;
}

// Digits and signs have no case and an empty part passes: "README" and "a1" are of one case,
// "Readme" is not.
bool oneCase(const std::string& part) {
  bool lower = false, upper = false;
  for (char c : part) {
    lower = lower || std::islower(static_cast<unsigned char>(c));
    upper = upper || std::isupper(static_cast<unsigned char>(c));
  }
  return !(lower && upper);
}

// The stem mtools numbers `name`'s short name after, upper case; "" when the
// name is a short name itself (8.3, one case in each part) and takes no number.
std::string numberedStem(const std::string& name) {
  const size_t dot = name.rfind('.');
  const std::string base = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  const bool plain = !base.empty() && base.size() <= 8 && ext.size() <= 3 && oneCase(base) && oneCase(ext) &&
                     std::all_of(base.begin(), base.end(), shortNameChar) && std::all_of(ext.begin(), ext.end(), shortNameChar);
  if (plain) return {};
  // At most six characters, with spaces and dots dropped: "My File.text" fails the 8.3 test by its
  // extension and gives "MYFILE", "Resources.nib" gives "RESOUR".
  std::string stem;
  for (char c : base) {
    if (stem.size() == 6) break;
    if (c != ' ' && c != '.') stem += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return stem;
}

// Works from the right, so an inserted comma never shifts a place still to come: 1234567 becomes
// "1234,567", then "1,234,567".
std::string withCount(uint64_t n) {
  std::string digits = std::to_string(n);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<size_t>(at), ",");
  return digits;
}

}  // namespace

std::optional<MediaCopy> MediaCopy::plan(const std::string& top, std::string* why) {
  MediaCopy copy;
  if (!copy.walk(top, "::/", 0)) {
    *why = "cannot read the copy of the application";
    return std::nullopt;
  }
  return copy;
}

// inVolume always ends in "/", so a name can be appended as it is. Any folder below that cannot be
// read fails the whole walk.
bool MediaCopy::walk(const std::string& path, const std::string& inVolume, int depth) {
  const vc::FolderFd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  const auto names = depth < kMaxDepth && folder ? vc::FolderFd::namesIn(folder.get()) : std::nullopt;
  if (!names) return false;
  // Subfolders wait until all names here are handled. addFile then gets one folder's files in a
  // row; descending at once would change the last batch's folder and split the batches.
  std::vector<std::string> below;
  // Counts start afresh in each folder, while mostAlike_ keeps the highest count of the whole tree
  // and alikeStem_ the stem that reached it.
  std::map<std::string, size_t> stems;
  for (const std::string& name : *names) {
    if (const std::string stem = numberedStem(name); !stem.empty() && ++stems[stem] > mostAlike_) {
      mostAlike_ = stems[stem];
      alikeStem_ = stem;
    }
    struct stat st {};
    if (::fstatat(folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      // A folder is queued before the walk enters it, which keeps parents ahead of their children
      // across the groups.
      if (folders_.empty() || folders_.back().size() == DeviceCommand::kMaxFolders) folders_.emplace_back();
      folders_.back().push_back(inVolume + name);
      below.push_back(name);
      ++entries_;
    } else if (S_ISREG(st.st_mode)) {
      // The volume's top keeps its slash as "::/", while "::/a/" is passed on as "::/a", the form
      // Batch::folder holds.
      addFile(path + "/" + name, inVolume == "::/" ? inVolume : inVolume.substr(0, inVolume.size() - 1), name,
              static_cast<uint64_t>(st.st_size));
    }
  }
  for (const std::string& name : below) {
    if (!walk(path + "/" + name, inVolume + name + "/", depth + 1)) return false;
  }
  return true;
}

void MediaCopy::addFile(const std::string& path, const std::string& folder, const std::string& name, uint64_t size) {
  ++entries_;
  if (size > StagingImage::kMaxFile) {
    singles_.push_back({path, (folder == "::/" ? folder : folder + "/") + name, size});
    return;
  }
  // Only the last batch is ever added to. A new one starts when the folder changes, the file count
  // is full, or this file would take the bytes over the limit.
  if (batches_.empty() || batches_.back().folder != folder || batches_.back().files.size() == StagingImage::kMaxFiles ||
      batches_.back().bytes + size > StagingImage::kMaxBytes) {
    batches_.push_back({folder, {}, 0});
  }
  batches_.back().files.push_back({path, size});
  batches_.back().bytes += size;
}

std::string MediaCopy::refusal(uint64_t volumeBytes) const {
  if (entries_ > static_cast<uint64_t>(MonitorSession::kEntries)) {
    return "the application holds " + withCount(entries_) + " files and folders; root copies at most " +
           withCount(MonitorSession::kEntries) + " onto a host device in one call";
  }
  if (mostAlike_ > kMostAlike) {
    return "a folder of the application holds " + withCount(mostAlike_) + " names whose short names begin \"" + alikeStem_ +
           "\"; root copies at most " + withCount(kMostAlike) + " of them into one folder";
  }
  if (requests() > static_cast<size_t>(MonitorSession::kCopies)) {
    return "the application's copy takes " + withCount(requests()) + " requests of root; a call makes at most " +
           withCount(MonitorSession::kCopies);
  }
  // Batches count with their staging image's size and single files with their own; a sum equal to
  // volumeBytes still passes.
  uint64_t bytes = 0;
  for (const Batch& b : batches_) bytes += StagingImage::sizeFor(b.files);
  for (const Single& s : singles_) bytes += s.size;
  return bytes > volumeBytes ? "the application does not fit on the volume" : std::string();
}

vc::ProcessResult MediaCopy::run(const std::string& device, uint64_t offset) const {
  // Held from before the first tool, so that its flush tells of every write back the tools left.
  auto held = Backing::open(device, O_RDONLY);
  if (!held) return failed("cannot open " + device + ": " + std::strerror(errno));
  // The result is kept rather than returned, since the descriptor must be closed after a failed
  // copy too.
  vc::ProcessResult copied = copy(device, offset);
  // A write the device failed says more than what a tool made of it.
  return held->close() ? copied : failed(held->error());
}

// Stops at the first request that fails and leaves what was already written. A plan with empty
// queues runs no tool and succeeds.
vc::ProcessResult MediaCopy::copy(const std::string& device, uint64_t offset) const {
  for (const auto& targets : folders_) {
    vc::ProcessResult made = HostTools::runCommand(DeviceCommand::makeFolders(offset, targets), device);
    if (!made.ok()) return made;
  }
  std::string why;
  for (const Batch& b : batches_) {
    // Lives for one round of the loop, so no two staging images are held at once.
    const auto image = StagingImage::make(b.files, &why);
    if (!image) return failed(why);
    vc::ProcessResult copied = HostTools::runCommand(DeviceCommand::copyFiles(offset, b.folder), device, image->fd());
    if (!copied.ok()) return copied;
  }
  for (const Single& s : singles_) {
    const vc::UniqueFd file(::open(s.path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    // Root's monitor takes a file only as a sealed copy, whose bytes are ours.
    const auto sealed = file ? Pinned::PinnedFile::copyOf(file.get(), 64) : std::nullopt;
    if (!sealed) return failed("cannot read " + s.path);
    vc::ProcessResult copied = HostTools::runCommand(DeviceCommand::copyFile(offset, s.target), device, sealed->fd());
    if (!copied.ok()) return copied;
  }
  vc::ProcessResult done;
  done.started = true;
  done.exitStatus = 0;
  return done;
}

}  // namespace macsim
