/*
 * Turns a seed into one filled SweepOutcome. sweepOne draws a shape, has makeVolume format, mount
 * and fill an image, and measures later readings of the volume against the FileTree that
 * makeVolume returns. The steps share that one outcome, and a step that sets cannotRun or
 * skippedBy ends the sweep before anything of ours is judged. The order after that is fixed,
 * because the wipe changes the image in place: the readings of the volume as made, the map verdict
 * and the copy must come before it. disagreements, result and report only put the filled outcome
 * into words.
 */
#include "helpers/HealthyVolumeSweep.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

#include "FuncLayer/DiskParse/CDiskIO.h"
#include "FuncLayer/DiskParse/VolumeCopyPlan.h"
#include "helpers/SweepTools.h"

namespace vcsweep {
namespace {

// ftruncate sets the length without writing data, so the image takes room on the host only where
// something is written later, and the rest reads as zeros. O_TRUNC drops whatever an earlier file
// of that name held.
bool makeSparse(const std::string& path, uint64_t bytes) {
  const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
  const bool ok = fd >= 0 && ::ftruncate(fd, static_cast<off_t>(bytes)) == 0;
  if (fd >= 0) ::close(fd);
  return ok;
}

// mkntfs or mkfs.exfat of the shape, onto `target` (the image, or for
// exFAT its loop device).
std::vector<std::string> mkfsCommand(const HealthyVolumeShape& shape, const std::string& target) {
  std::vector<std::string> argv;
  if (shape.fs == SweepFs::Ntfs) {
    argv = {"mkntfs", "-F", "-Q", "-q", "-c", std::to_string(shape.cluster), "-s", std::to_string(shape.sector)};
  } else {
    // No sector size is passed here: the target is a loop device that makeVolume attaches with
    // shape.sector, and mkfs.exfat takes the sector size from the device.
    argv = {"mkfs.exfat", "-c", std::to_string(shape.cluster)};
  }
  if (!shape.label.empty()) argv.insert(argv.end(), {"-L", shape.label});
  argv.insert(argv.end(), shape.mkfsOptions.begin(), shape.mkfsOptions.end());
  argv.push_back(target);
  return argv;
}

// The driver's read-write mount of `target` at `at`, in the foreground.
std::vector<std::string> driverCommand(const HealthyVolumeShape& shape, const std::string& target,
                                       const std::string& at) {
  if (shape.fs == SweepFs::ExFat) return {"mount.exfat-fuse", "-d", target, at};
  // streams_interface=xattr is what lets HealthyVolumeWriter create named streams by setting
  // "user." attributes. Without permissions, ntfs-3g would not keep the owners and modes that
  // addOwners sets, so the option follows the shape.
  const std::string options =
      std::string("no_detach,streams_interface=xattr") + (shape.permissions ? ",permissions" : "");
  return {"ntfs-3g", "-o", options, target, at};
}

// mkfs, the driver's read-write mount, the writer. Answers what the volume
// must hold; on a failure `out` says who failed.
FileTree makeVolume(const HealthyVolumeShape& shape, const std::string& image, const std::string& work,
                    SweepOutcome& out) {
  // cannotRun is for a machine that lacks FUSE or loop devices, skippedBy for a volume that a tool
  // could not make or mount. Either one stops sweepOne, and result() words them differently.
  if (!fuseAvailable()) {
    out.cannotRun = "no FUSE mount here";
    return {};
  }
  if (!makeSparse(image, shape.bytes)) {
    out.skippedBy = "the image file", out.skipDetail = image;
    return {};
  }
  // exfat-fuse takes block devices only.
  std::unique_ptr<SweepLoop> loop;
  if (shape.fs == SweepFs::ExFat) {
    loop = std::make_unique<SweepLoop>(image, shape.sector, false);
    if (loop->path().empty()) {
      out.cannotRun = "no loop device here";
      return {};
    }
  }
  const std::string target = loop ? loop->path() : image;
  const std::vector<std::string> mkfs = mkfsCommand(shape, target);
  const ToolRun made = runTool(mkfs);
  if (!made.ok()) {
    out.skippedBy = mkfs[0], out.skipDetail = lastLine(made);
    return {};
  }
  const std::vector<std::string> driver = driverCommand(shape, target, work + "/mnt");
  DriverMount mount(driver, work + "/mnt");
  if (!mount.mounted()) {
    out.skippedBy = driver[0], out.skipDetail = "does not mount the volume mkfs made";
    return {};
  }
  HealthyVolumeWriter writer(shape, work + "/mnt");
  const bool written = writer.Write();
  out.made = writer.made();
  // The driver must let go before the loop device is detached, and both must be done before the
  // image file is read directly. A failed unmount is reported ahead of a write error, since the
  // image cannot be judged in either case.
  if (!mount.unmount() || (loop && !loop->detach())) {
    out.skippedBy = driver[0], out.skipDetail = mount.heldBy().empty() ? "cannot unmount" : "still mounted by " + mount.heldBy();
  } else if (!written) {
    out.skippedBy = driver[0], out.skipDetail = writer.error();
  }
  return writer.tree();
}

// The addresses sleuthkit reads whole: the files of a kind that matters
// that fls lists by their whole path, streams, and others at random.
std::set<std::string> sampleOf(const FileTree& tree, const SleuthkitRead& listing, uint64_t seed) {
  // The sample has a random sequence of its own, derived from the seed, so the same seed and the
  // same listing give the same addresses again.
  SweepRandom random(seed ^ 0xA5A5A5A5ull);
  std::set<std::string> sample;
  std::vector<std::string> others;
  size_t streams = 0;
  for (const auto& [address, path] : listing.listed) {
    const auto file = tree.files.find(path);
    if (file != tree.files.end() && (file->second.traits & kSymlink)) continue;  // kept in ntfs-3g's own form
    if (file != tree.files.end() && (file->second.traits & kReparse)) {
      // Only the part before the first dash is kept and the type of the reparse point attribute is
      // put behind it: "45-128-1" becomes "45-192". That makes sleuthkit read the reparse data
      // instead of the file's $DATA.
      sample.insert(address.substr(0, address.find('-')) + "-192");
      continue;
    }
    // The limit of ten counts the whole sample so far, reparse points and streams included. A file
    // with traits that comes after it is not lost: it falls through to the others and may still be
    // drawn.
    if (file != tree.files.end() && file->second.traits && sample.size() < 10) {
      sample.insert(address);
    } else if (path.find(':', path.rfind('/') == std::string::npos ? 0 : path.rfind('/')) != std::string::npos) {
      // A colon after the last slash marks a stream, as in "a/b:s"; a colon in a folder's name
      // does not count. The first four streams are taken, and later ones are dropped rather than
      // added to the others.
      if (streams++ < 4) sample.insert(address);
    } else {
      others.push_back(address);
    }
  }
  // The six draws may hit the same address twice, and the set keeps it once, so fewer than six can
  // be added.
  for (int i = 0; i < 6 && !others.empty(); ++i) sample.insert(others[random.below(others.size())]);
  return sample;
}

// sleuthkit's bytes of a file or stream it lists under a path the tree
// holds must be the tree's; under a name cut short, some file's of the tree.
std::vector<std::string> misreadBySleuthkit(const FileTree& tree, const SleuthkitRead& read) {
  // Size and hash of everything written, without its name. This is the fallback for a path that
  // sleuthkit lists in a form the tree does not hold, where the bytes can only be matched against
  // some file or stream.
  std::set<std::pair<uint64_t, uint64_t>> written;
  for (const auto& [path, file] : tree.files) {
    written.insert({file.data.size, file.data.hash});
    for (const auto& [name, stream] : file.streams) written.insert({stream.size, stream.hash});
  }
  std::vector<std::string> notes;
  for (const auto& [address, digest] : read.bytes) {
    const bool reparse = address.size() > 4 && address.compare(address.size() - 4, 4, "-192") == 0;
    std::string path = read.listed.at(address);
    // The listing appends kReparsePointOf to the path of such an entry; it has to come off before
    // the path can be found in the tree.
    if (reparse) path.resize(path.size() - std::strlen(kReparsePointOf));
    const size_t colon = path.find(':', path.rfind('/') == std::string::npos ? 0 : path.rfind('/'));
    const auto file = tree.files.find(path.substr(0, colon));
    const Digest* want = nullptr;
    if (file != tree.files.end() && reparse) want = &file->second.reparse;
    if (file != tree.files.end() && colon == std::string::npos && !reparse) want = &file->second.data;
    if (file != tree.files.end() && colon != std::string::npos) {
      const auto stream = file->second.streams.find(path.substr(colon + 1));
      if (stream != file->second.streams.end()) want = &stream->second;
    }
    // With an expected digest the match must be exact. With none, it is enough that some file or
    // stream has the same size and hash.
    const bool same = want ? *want == digest : written.count({digest.size, digest.hash}) > 0;
    if (!same) notes.push_back("sleuthkit reads " + path + " (" + address + ") otherwise than written");
  }
  return notes;
}

// The blocks the plan names, copied into a new image of the same size.
bool copyPlanned(const std::string& from, const std::string& to, uint64_t bytes, const VolumeCopyPlan& plan,
                 uint32_t blockSize) {
  // Blocks outside the plan stay holes in the new image and read as zeros. If the plan leaves out
  // a cluster that a file uses, the file reads back differently from the copy, and that is how
  // judgeCopy notices.
  if (!makeSparse(to, bytes)) return false;
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC), out = ::open(to.c_str(), O_WRONLY | O_CLOEXEC);
  bool ok = in >= 0 && out >= 0;
  // Ranges are copied in pieces of 4 MiB at most. With 4096-byte blocks, a range of 2000 blocks
  // from block 10 runs from byte 40960 to 8232960 and takes two pieces, of 4194304 and 3997696
  // bytes.
  std::string buffer(4 << 20, '\0');
  for (const BlockRange& range : plan.ranges()) {
    uint64_t at = range.first * blockSize;
    const uint64_t end = (range.first + range.count) * blockSize;
    while (ok && at < end) {
      const size_t length = static_cast<size_t>(std::min<uint64_t>(buffer.size(), end - at));
      // A short read or write counts as a failure just like an error does, so a range reaching
      // past the end of the image makes the copy fail.
      ok = ::pread(in, buffer.data(), length, static_cast<off_t>(at)) == static_cast<ssize_t>(length) &&
           ::pwrite(out, buffer.data(), length, static_cast<off_t>(at)) == static_cast<ssize_t>(length);
      at += length;
    }
  }
  if (in >= 0) ::close(in);
  // close can be the first call to report a write that failed late, so its result counts for the
  // output but not for the input.
  if (out >= 0 && ::close(out) != 0) ok = false;
  return ok;
}

// Makes the copy plan for the image and, when it leaves blocks out, carries it out and has the
// check tools and the driver read the copy. The results go into `out`; a copy that cannot be made
// is entered in copyDiffers, so it shows up as a disagreement.
void judgeCopy(const HealthyVolumeShape& shape, const FileTree& tree, const std::string& image,
               const std::string& work, SweepOutcome& out) {
  CDiskIO io(image, nullptr);
  const int blockSize = io.GetBlockSize();
  if (blockSize <= 0) {
    out.copy = "no block size";
    out.copyRefused = true;
    return;
  }
  const uint64_t blocks = shape.bytes / static_cast<uint64_t>(blockSize);
  const VolumeCopyPlan plan = VolumeCopyPlan::Make(&io, 0, blocks);
  out.copyRefused = plan.usedMapRefused();
  out.copy = (plan.kind() == VolumeCopyPlan::Kind::Sector ? std::string("every block: ")
                                                          : std::string("used clusters: ")) +
             std::to_string(plan.blocks()) + " of " + std::to_string(blocks) + " blocks";
  if (plan.usedMapRefused()) out.copy += ", its map refused";
  if (plan.blocks() == blocks) return;  // the image itself, read already
  const std::string copy = work + "/copy.img";
  if (!copyPlanned(image, copy, shape.bytes, plan, static_cast<uint32_t>(blockSize))) {
    out.copyDiffers.push_back("cannot copy the planned blocks");
    return;
  }
  out.toolsOnCopy = checkTools(shape.fs, copy);
  out.copyDiffers = differences(tree, readByDriver(shape, copy, work + "/mnt"));
  ::unlink(copy.c_str());
}

std::string lines(const std::vector<std::string>& items, const std::string& indent) {
  std::string s;
  for (const std::string& item : items) s += indent + item + "\n";
  return s;
}

}  // namespace


SweepOutcome sweepOne(uint64_t seed, const std::string& work) {
  SweepOutcome out;
  auto lap = std::chrono::steady_clock::now();
  // Closes a phase: the time since the previous call is stored under its name and added to the
  // total. Work done between two calls is charged to the later one.
  const auto took = [&](const char* phase) {
    const auto now = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(now - lap).count();
    out.phases.emplace_back(phase, seconds);
    out.seconds += seconds;
    lap = now;
  };
  const auto going = [&] { return out.cannotRun.empty() && out.skippedBy.empty(); };
  out.shape = HealthyVolumeShape::Draw(seed);
  const HealthyVolumeShape& shape = out.shape;
  const std::string image = work + "/volume.img", at = work + "/mnt";
  const FileTree tree = makeVolume(shape, image, work, out);
  took("make");
  if (going()) {
    out.toolsBefore = checkTools(shape.fs, image);
    // going() turns false with the first tool that does not pass, so skippedBy names that tool and
    // later ones do not overwrite it.
    for (const ToolVerdict& v : out.toolsBefore)
      if (!v.passes && going()) out.skippedBy = v.tool, out.skipDetail = v.detail;
    took("check");
  }
  if (going()) {
    const std::vector<std::string> misread = differences(tree, readByDriver(shape, image, at));
    // One difference is enough to skip the volume, since a later difference could then not be
    // blamed on ours. Every line is still kept in the notes.
    if (!misread.empty()) out.skippedBy = "the driver's read-back", out.skipDetail = misread.front();
    for (const std::string& line : misread) out.notes.push_back("as made: " + line);
    took("read");
  }
  if (!going()) return out;
  // sleuthkit is a second reader where it can read the volume at all.
  const std::set<std::string> sample = sampleOf(tree, readBySleuthkit(image, {}), seed);
  const SleuthkitRead sleuthkit = readBySleuthkit(image, sample);
  if (!sleuthkit.read) out.notes.push_back("sleuthkit cannot read it: " + sleuthkit.error);
  for (const std::string& line : misreadBySleuthkit(tree, sleuthkit)) out.notes.push_back(line);
  if (shape.fs == SweepFs::Ntfs) {
    std::vector<std::string> kept;
    for (const auto& [path, file] : tree.files)
      if (file.traits & (kFragmented | kHiberfile | kSymlink)) kept.push_back(path);
    out.attributeLists = ntfsAttributeLists(image, sleuthkit, kept);
  }
  took("sleuthkit");
  {
    // The block closes this CDiskIO before the copy and the wipe open the image for themselves.
    CDiskIO io(image, nullptr);
    out.answer = AllocationTrust::Judge(&io, 0);
    out.judged = true;
  }
  took("judge");
  judgeCopy(shape, tree, image, work, out);
  took("copy");
  DiskWiper::Services services;
  services.nodes = nullptr;  // the image's own path
  services.guard = [](const vc::DeviceWindow&) { return false; };
  // From here on the image is changed. The readings taken after it are compared with the tree and
  // with sleuthkit's reading from before the wipe.
  out.wipe = DiskWiper(services).Wipe(image, WipeMethod::onePassRandom, {}, DiskWiper::Scope::FreeSpace);
  took("wipe");
  out.toolsAfter = checkTools(shape.fs, image);
  out.differs = differences(tree, readByDriver(shape, image, at));
  // The same addresses are read as before the wipe, so the two readings can be compared one to
  // one. If sleuthkit could not read the volume as made, there is nothing to compare with.
  if (sleuthkit.read)
    for (const std::string& line : differences(sleuthkit, readBySleuthkit(image, sample)))
      out.differs.push_back("sleuthkit: " + line);
  took("read again");
  return out;
}

// The order matters, because result() shows just the first entry: the verdict on the map comes
// before the copy, and the copy before the state after the wipe. A wipe that fails on an untrusted
// map is not listed, as the verdict itself is already the disagreement.
std::vector<std::string> SweepOutcome::disagreements() const {
  std::vector<std::string> found;
  if (!ran()) return found;
  using FS = AllocationTrust::FileSystem;
  const FS expected = shape.fs == SweepFs::Ntfs ? FS::Ntfs : FS::ExFat;
  if (answer.fileSystem != expected) found.push_back("not read as " + std::string(fsName(shape.fs)));
  if (!answer.trusted()) {
    found.push_back(std::string(AllocationTrust::VerdictName(answer.verdict)) +
                    (answer.disagreement.empty() ? "" : ": " + answer.disagreement));
  } else if (!wipe.ok()) {
    found.push_back("trusted, but the wipe fails: " + wipe.text);
  }
  if (answer.trusted() && copyRefused) found.push_back("trusted, but the copy refuses its map");
  if (!allPass(toolsOnCopy)) found.push_back("the copy: " + describe(toolsOnCopy));
  for (const std::string& d : copyDiffers) found.push_back("the copy: " + d);
  if (!allPass(toolsAfter)) found.push_back("after the wipe: " + describe(toolsAfter));
  for (const std::string& d : differs) found.push_back("after the wipe: " + d);
  return found;
}

std::string SweepOutcome::result() const {
  if (!cannotRun.empty()) return "cannot run: " + cannotRun;
  if (!skippedBy.empty()) return "skipped by " + skippedBy + ": " + skipDetail;
  const std::vector<std::string> found = disagreements();
  return found.empty() ? "agrees" : "disagrees: " + found.front();
}

// Parts that were not reached are left out, so this also works for a skipped volume: the verdict,
// copy and wipe lines need `judged`, and the phases show how far the sweep came.
std::string SweepOutcome::report() const {
  std::string s = "seed " + std::to_string(shape.seed) + ": " + shape.geometry();
  if (!shape.label.empty()) s += ", label \"" + shape.label + "\"";
  s += "\n  made: " + made.describe() + "\n";
  if (!toolsBefore.empty()) s += "  tools as made: " + describe(toolsBefore) + "\n";
  s += lines(notes, "  note: ");
  if (!attributeLists.empty()) {
    s += "  attribute lists:";
    for (const std::string& a : attributeLists) s += " [" + a + "]";
    s += "\n";
  }
  if (judged) {
    s += "  ours: " + std::string(AllocationTrust::VerdictName(answer.verdict));
    if (!answer.disagreement.empty()) s += ": " + answer.disagreement;
    s += "\n  copy: " + copy;
    if (!toolsOnCopy.empty()) s += "; " + describe(toolsOnCopy) + (copyDiffers.empty() ? ", every file the same" : "");
    s += "\n";
    s += "  wipe: " + (wipe.ok() ? "wiped " + std::to_string(wipe.bytes) + " bytes of free space" : wipe.text) + "\n";
    s += "  after the wipe: " + describe(toolsAfter);
    s += (differs.empty() ? ", every file and stream the same" : "") + std::string("\n");
    s += lines(disagreements(), "  DISAGREES: ");
  }
  // Used for one phase at a time and again for the total. snprintf cuts what does not fit, so a
  // long phase name would be shortened. The phases come out as "make 1.2, check 0.4".
  char took[48];
  std::string times;
  for (const auto& [phase, seconds] : phases) {
    std::snprintf(took, sizeof took, "%s%s %.1f", times.empty() ? "" : ", ", phase.c_str(), seconds);
    times += took;
  }
  if (!times.empty()) s += "  seconds: " + times + "\n";
  std::snprintf(took, sizeof took, "%.1f", seconds);
  return s + "  result: " + result() + " (" + took + " s)\n";
}

}  // namespace vcsweep
