/*
 * Fills a mounted volume with content drawn from the shape's seed and keeps in tree_ what a
 * correct reader must find there. Write runs the steps in order; most create files through
 * writePlain or writeFile, which add a digest to tree_ only after the file is written and closed.
 * names_ keeps drawn names from clashing, and nextId_ numbers the contents. Two endings are kept
 * apart throughout: a full volume is a normal result that ends the current step, while any other
 * error goes through failed and stops the writer. fitting holds back reserve_ so that later steps
 * still find room.
 */
#include "helpers/HealthyVolumeWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vcsweep {
namespace {

// 1 << 20 is 1048576. Sizes here are uint64_t, so products such as 16 * kMiB are computed in 64
// bits.
constexpr uint64_t kKiB = 1024, kMiB = 1 << 20;
// A file of at most this many bytes stays in its NTFS record.
constexpr uint64_t kResident = 600;
// ntfs-3g's Windows attributes of a file, big-endian.
const char kNtfsAttributes[] = "system.ntfs_attrib_be";
constexpr uint32_t kAttrDirectory = 0x10, kAttrCompressed = 0x800;

}  // namespace

// The basic counts are printed even when zero; those of optional content appear only when there
// was some. The total is rounded down to whole MiB, so a volume with less than 1 MiB of data shows
// 0.
std::string MadeCounts::describe() const {
  std::string s = std::to_string(files) + " files (" + std::to_string(rootFiles) + " in the root";
  if (bigFolder) s += ", " + std::to_string(bigFolder) + " in one folder";
  s += "), " + std::to_string(folders) + " folders, " + std::to_string(empty) + " empty, " + std::to_string(tiny) +
       " tiny, " + std::to_string(large) + " of 1 MiB or more, " + std::to_string(longNames) + " long names";
  if (chopped) s += ", " + std::to_string(chopped) + " chopped into " + std::to_string(fragmented) + " big files";
  if (sparse) s += ", " + std::to_string(sparse) + " sparse";
  if (resized) s += ", " + std::to_string(resized) + " cut short and grown";
  if (compressed) s += ", " + std::to_string(compressed) + " compressed";
  if (streams) s += ", " + std::to_string(streams) + " streams on " + std::to_string(streamFiles) + " files";
  if (links) s += ", " + std::to_string(links) + " hard links";
  if (symlinks) s += ", " + std::to_string(symlinks) + " symbolic links";
  if (reparsePoints) s += ", " + std::to_string(reparsePoints) + " other reparse points";
  if (objectIds) s += ", " + std::to_string(objectIds) + " object ids";
  if (owners) s += ", " + std::to_string(owners) + " owners and modes";
  if (deleted) s += ", " + std::to_string(deleted) + " deleted";
  if (filled) s += ", filled by " + std::to_string(filled);
  if (full) s += ", full at some point";
  if (hiberfile != "none") s += ", hiberfil.sys " + hiberfile;
  return s + ", " + std::to_string(bytes / kMiB) + " MiB written";
}

// Content ids of one seed start at seed * 2^24 + 1, for seed 3 at 50331649, which keeps the
// starting points of different seeds apart. The reserve is a tenth of the volume but at least four
// clusters: on 64 MiB with 2 MiB clusters the tenth is about 6.4 MiB, so the four clusters, 8 MiB,
// apply.
HealthyVolumeWriter::HealthyVolumeWriter(const HealthyVolumeShape& shape, std::string root)
    : shape_(shape),
      root_(std::move(root)),
      random_(shape.seed ^ 0x5DEECE66Dull),
      nextId_((shape.seed << 24) + 1),
      reserve_(std::max<uint64_t>(shape.bytes / 10, 4ull * shape.cluster)) {
  // Takes the name in the root before anything is drawn, so that newPath cannot hand it out and
  // writeHiberfile's exclusive create does not run into it.
  names_[""].insert(folded(u"hiberfil.sys"));
}

// The order carries meaning. The compressed folder comes early so that later steps can also write
// into it; streams come before links, because a link copies the expectation of its file; deleting
// comes after everything that picks existing files; filling comes last, as it uses up the reserve
// the other steps depend on.
bool HealthyVolumeWriter::Write() {
  makeFolders();
  if (ok()) writeCompressedFolder();
  if (ok()) writeRootFiles();
  if (ok()) writeFolderFiles();
  if (ok()) writeBigFolder();
  if (ok()) chopFreeSpace();
  if (ok()) writeSparseFiles();
  if (ok()) addStreams();
  if (ok()) addLinks();
  if (ok()) addSymlinks();
  if (ok()) addReparsePoints();
  if (ok()) addObjectIds();
  if (ok()) addOwners();
  if (ok()) writeHiberfile();
  if (ok()) deleteSome();
  if (ok()) fillUp();
  // Counted from what is left at the end, so deleted files do not add to it, while a file with two
  // hard links counts under both names.
  for (const auto& [path, file] : tree_.files) {
    made_.bytes += file.data.size;
    for (const auto& [name, stream] : file.streams) made_.bytes += stream.size;
  }
  return ok();
}

void HealthyVolumeWriter::makeFolders() {
  for (int i = 0; i < shape_.folders && ok(); ++i) {
    // Some inside others, three deep at most: a path stays within PATH_MAX.
    std::string parent;
    if (!folders_.empty() && random_.percent(50)) parent = folders_[random_.below(folders_.size())];
    // Two slashes mean the parent is already three deep, so the new folder goes into the root
    // instead: "a/b" may still get a child, "a/b/c" may not.
    if (std::count(parent.begin(), parent.end(), '/') >= 2) parent.clear();
    const std::string path = newPath(parent, random_.between(1, shape_.longestName));
    // Full and Failed both end the step, but only Failed has recorded an error, so after Full the
    // next steps still run.
    if (makeFolder(path) != Status::Ok) return;
    folders_.push_back(path);
  }
}

void HealthyVolumeWriter::writeCompressedFolder() {
  if (!shape_.compressedFolder) return;
  const std::string path = newPath("", random_.between(1, 40));
  if (makeFolder(path) != Status::Ok) return;
  // Must be set before the files are written: on NTFS a new file takes the compressed attribute
  // from its folder, and files made earlier would stay uncompressed.
  if (!setAttributes(path, kAttrDirectory | kAttrCompressed)) return;
  // Set before the loop below, because writePlain asks traitsIn, which compares against this path
  // to mark the files as compressed.
  compressedFolder_ = path;
  folders_.push_back(path);
  const int files = static_cast<int>(random_.between(3, 20));
  for (int i = 0; i < files && ok(); ++i)
    if (writePlain(newPath(path, random_.between(1, shape_.longestName)), fitting(drawSize())) != Status::Ok) return;
}

void HealthyVolumeWriter::writeRootFiles() {
  const bool many = shape_.rootFiles >= 300;
  for (int i = 0; i < shape_.rootFiles && ok(); ++i) {
    // With 300 files or more, names are longer than half the limit: a limit of 200 units gives 101
    // to 200. With fewer, any length from 1 up is possible.
    const size_t units = many ? random_.between(shape_.rootNameUnits / 2 + 1, shape_.rootNameUnits)
                              : random_.between(1, shape_.rootNameUnits);
    if (writePlain(newPath("", units), fitting(drawSize())) != Status::Ok) return;
    ++made_.rootFiles;
  }
}

// Covers the folders in folders_, the compressed one included. Each gets between zero and
// filesPerFolder files, so some may stay empty.
void HealthyVolumeWriter::writeFolderFiles() {
  for (const std::string& folder : std::vector<std::string>(folders_)) {
    const uint64_t files = random_.between(0, shape_.filesPerFolder);
    for (uint64_t i = 0; i < files && ok(); ++i)
      if (writePlain(newPath(folder, random_.between(1, shape_.longestName)), fitting(drawSize())) != Status::Ok)
        return;
  }
}

// Neither this folder nor the subfolders made in it enter folders_, so randomFolder never picks
// them and the later steps add nothing to them.
void HealthyVolumeWriter::writeBigFolder() {
  if (!shape_.bigFolder) return;
  const std::string folder = newPath(randomFolder(), random_.between(1, 30));
  if (makeFolder(folder) != Status::Ok) return;
  for (int i = 0; i < shape_.bigFolder && ok(); ++i) {
    const std::string path = newPath(folder, random_.between(1, std::min(shape_.longestName, 80)));
    const Status status = random_.percent(2) ? makeFolder(path) : writePlain(path, fitting(random_.between(0, 3000)));
    if (status != Status::Ok) return;
    ++made_.bigFolder;
  }
}

// Small files, then a filler over the rest of the free space; every other
// small file deleted, big files written into the holes, the filler deleted.
void HealthyVolumeWriter::chopFreeSpace() {
  if (!shape_.chop) return;
  const uint64_t cluster = shape_.cluster;
  const std::string folder = newPath(randomFolder(), random_.between(1, 20));
  if (makeFolder(folder) != Status::Ok) return;
  const std::string filler = folder + "/filler";
  // The filler is created without newPath, so its name is taken by hand to keep a drawn name from
  // matching it.
  names_[folder].insert(u"filler");
  // Two fifths of what is free above the reserve goes to small files, counted at about two
  // clusters each. With 100 MiB free, a 20 MiB reserve and 4 KiB clusters, room is 32 MiB, which
  // would allow 4096 files; the limit makes it 3000.
  const uint64_t room = freeBytes() > reserve_ ? (freeBytes() - reserve_) * 2 / 5 : 0;
  const uint64_t count = std::min<uint64_t>(3000, room / (2 * cluster));
  std::vector<std::string> small;
  for (uint64_t i = 0, used = 0; i < count && used < room && ok(); ++i) {
    // With 512-byte clusters, a file of one cluster would be below kResident and could stay in its
    // record, leaving no hole when it is deleted. Two clusters, 1024 bytes, are past that limit.
    const uint64_t size = random_.between(cluster < 2048 ? 2 : 1, 3) * cluster;
    small.push_back(newPath(folder, random_.between(1, 24)));
    if (writePlain(small.back(), size) != Status::Ok) break;
    used += size;
  }
  // Running out of room is what the filler is for, so only a real failure ends the step. From here
  // on, the free clusters are essentially those the deletions below give back.
  if (!ok() || writeFile(filler, kFiller, nextId_++, {}, 0) == Status::Failed) return;
  uint64_t freed = 0;
  // Every second file stays in place, which keeps the freed pieces apart instead of letting them
  // join into one long run.
  for (size_t i = 0; i < small.size() && ok(); i += 2) {
    // The last path may have been added to `small` without its file being written, if the volume
    // ran full on it.
    if (!tree_.files.count(small[i])) continue;
    freed += tree_.files[small[i]].data.size;
    remove(small[i]);
  }
  made_.chopped = static_cast<int>(small.size());
  const uint64_t big = random_.between(1, 4);
  for (uint64_t i = 0; i < big && ok(); ++i) {
    // Four fifths of the freed bytes, shared equally: 10 MiB freed and four files give 2 MiB each.
    // fitting is not asked, because the filler has taken the reserve as well and it would shrink
    // every file.
    const uint64_t size = freed * 4 / 5 / big;
    if (writePlain(newPath(folder, random_.between(1, 40)), size, kFragmented) != Status::Ok) break;
    ++made_.fragmented;
  }
  // Also reached when the big files ran out of room; a filler left behind would starve every later
  // step. It was never entered in tree_, so a plain unlink is enough.
  if (ok() && ::unlink(full(filler).c_str()) != 0) failed("unlink", filler, errno);
}

void HealthyVolumeWriter::writeSparseFiles() {
  for (int i = 0; i < shape_.sparseFiles && ok(); ++i) {
    if (random_.percent(40)) {
      if (writeResized(newPath(randomFolder(), random_.between(1, shape_.longestName))) != Status::Ok) return;
      continue;
    }
    const uint64_t size = random_.between(64 * kKiB, 16 * kMiB);
    std::vector<Extent> extents;
    uint64_t at = random_.percent(50) ? 0 : random_.between(1, size / 2);
    uint64_t data = 0;
    // Up to six pieces of data with gaps of 1 byte to 4 MiB between them. Only the data is weighed
    // against the free space, as holes take no clusters; when the next piece no longer fits, the
    // file keeps the pieces it has, possibly none.
    while (at < size && extents.size() < 6) {
      const uint64_t length = std::min(size - at, random_.between(1, 512 * kKiB));
      if (fitting(data + length) < data + length) break;
      extents.push_back({at, length});
      data += length;
      at += length + random_.between(1, 4 * kMiB);
    }
    const std::string path = newPath(randomFolder(), random_.between(1, shape_.longestName));
    if (writeFile(path, size, nextId_++, extents, kSparse | traitsIn(path)) != Status::Ok) return;
  }
}

void HealthyVolumeWriter::addStreams() {
  std::vector<std::string> files;
  for (const auto& [path, file] : tree_.files) files.push_back(path);
  for (int i = 0; i < shape_.streamFiles && !files.empty() && ok(); ++i) {
    const std::string path = files[random_.below(files.size())];
    ExpectedFile& file = tree_.files[path];
    // Names are remembered per file across the whole step, because the same file can be drawn more
    // than once. A name that clashes in its folded form is skipped, not drawn again, so a file may
    // get fewer streams than `count`.
    std::set<std::u16string>& taken = streamNames_[path];
    const uint64_t count = random_.between(1, shape_.maxStreams);
    for (uint64_t s = 0; s < count && ok(); ++s) {
      std::u16string name = drawName(random_, random_.between(1, 30));
      if (!taken.insert(folded(name)).second) continue;
      // A stream through an extended attribute: 64 KiB at most.
      const uint64_t size = random_.percent(30) ? random_.between(0, 600) : random_.between(601, 65536);
      const std::string bytes = contentBytes(nextId_++, fitting(size));
      const std::string key = "user." + utf8(name);
      // XATTR_CREATE makes a name that is already there an error, so a stream whose digest is
      // recorded cannot be overwritten unnoticed.
      if (::setxattr(full(path).c_str(), key.c_str(), bytes.data(), bytes.size(), XATTR_CREATE) != 0) {
        if (errno != ENOSPC) {
          failed("setxattr " + key, path, errno);
          return;
        }
        // ntfs-3g may leave the stream made but empty.
        made_.full = true;
        ::removexattr(full(path).c_str(), key.c_str());
        return;
      }
      if (file.streams.empty()) ++made_.streamFiles;
      file.streams[utf8(name)] = digestOf(bytes);
      ++made_.streams;
    }
  }
}

void HealthyVolumeWriter::addLinks() {
  std::vector<std::string> files;
  for (const auto& [path, file] : tree_.files) files.push_back(path);
  for (int i = 0; i < shape_.links && !files.empty() && ok(); ++i) {
    const std::string from = files[random_.below(files.size())];
    const std::string to = newPath(randomFolder(), random_.between(1, shape_.longestName));
    if (::link(full(from).c_str(), full(to).c_str()) != 0) {
      if (errno != ENOSPC) failed("link " + from + " to", to, errno);
      return;
    }
    // Marked before the entry is copied, so both names carry kLinked. The copy also takes over the
    // digests of the streams, as both names lead to the same file.
    tree_.files[from].traits |= kLinked;
    tree_.files[to] = tree_.files[from];
    ++made_.links;
    ++made_.files;
  }
}

// ntfs-3g keeps a target it cannot store as a Windows link as a system
// file of its own kind, in $DATA.
void HealthyVolumeWriter::addSymlinks() {
  for (int i = 0; i < shape_.symlinks && ok(); ++i) {
    // Short names in the root: sleuthkit lists them whole.
    const std::string path = newPath("", random_.between(1, 40));
    const uint64_t length = random_.between(1, 3000);
    std::string target;
    while (target.size() < length) target += utf8(drawName(random_, random_.between(1, 30))) + "/";
    // Each piece added a slash, so the last one comes off before the target is cut to its length.
    target.pop_back();
    if (target.size() > length) target.resize(length);
    // Cut inside a character: end on a whole one.
    while (!target.empty() && (static_cast<unsigned char>(target.back()) & 0xC0) == 0x80) target.pop_back();
    // The loop above removes trailing continuation bytes and this line the lead byte they belonged
    // to: 61 E2 82 ends as 61. A whole multi-byte character at the end goes the same way, so the
    // target can be a little shorter than `length`.
    if (!target.empty() && static_cast<unsigned char>(target.back()) >= 0xC0) target.pop_back();
    // symlink does not accept an empty target, and the trimming can remove a short one entirely.
    if (target.empty()) target = "x";
    if (::symlink(target.c_str(), full(path).c_str()) != 0) {
      if (errno != ENOSPC) failed("symlink", path, errno);
      return;
    }
    tree_.files[path] = ExpectedFile{digestOf(target), {}, kSymlink, {}};
    ++made_.symlinks;
    ++made_.files;
  }
}

// Deduplicated, compacted, cloud and app files of Windows: data ntfs-3g
// keeps but cannot open, non-resident past about 700 bytes.
void HealthyVolumeWriter::addReparsePoints() {
  static constexpr uint32_t kTags[] = {0x80000013, 0x80000017, 0x9000001A, 0x8000001B};
  for (int i = 0; i < shape_.reparsePoints && ok() && freeBytes() > reserve_; ++i) {
    const std::string path = newPath("", random_.between(1, 40));
    // First an ordinary empty file, which puts the path into tree_; the reparse data is attached
    // to it afterwards, and its digest is added to that same entry.
    if (writePlain(path, 0) != Status::Ok) return;
    const uint32_t tag = kTags[random_.below(4)];
    std::string data = contentBytes(nextId_++, random_.between(8, 16000));
    // The eight bytes before the data: the tag in four bytes, the length of the data in two, both
    // lowest byte first, then two zero bytes. 1000 bytes of data give E8 03 as the length. At most
    // 16000 bytes are drawn, so two bytes are enough.
    const std::string header = {static_cast<char>(tag), static_cast<char>(tag >> 8), static_cast<char>(tag >> 16),
                                static_cast<char>(tag >> 24), static_cast<char>(data.size() & 0xFF),
                                static_cast<char>(data.size() >> 8), 0, 0};
    const std::string blob = header + data;
    if (::setxattr(full(path).c_str(), "system.ntfs_reparse_data", blob.data(), blob.size(), 0) != 0) {
      if (errno != ENOSPC) failed("set reparse data of", path, errno);
      return;
    }
    ExpectedFile& file = tree_.files[path];
    file.traits |= kReparse;
    // The digest covers the header as well as the data, since the attribute holds both and is
    // compared as a whole.
    file.reparse = digestOf(blob);
    ++made_.reparsePoints;
  }
}

// A file gets one id at most, because it leaves the list once it has one. Linked files are left
// out: their two names are one file, and removing one name would not keep the other from being
// drawn.
void HealthyVolumeWriter::addObjectIds() {
  std::vector<std::string> files;
  for (const auto& [path, file] : tree_.files)
    if (!(file.traits & (kSymlink | kReparse | kLinked))) files.push_back(path);
  // A full volume may keep an object id ntfs-3g made but could not index.
  for (int i = 0; i < shape_.objectIds && !files.empty() && ok() && freeBytes() > reserve_; ++i) {
    const size_t at = random_.below(files.size());
    // Unique on the volume, as $ObjId indexes them.
    std::string id(16, '\0');
    for (size_t b = 0; b < id.size(); b += 8) {
      const uint64_t word = random_.next();
      for (size_t k = 0; k < 8; ++k) id[b + k] = static_cast<char>(word >> (8 * k));
    }
    if (::setxattr(full(files[at]).c_str(), "system.ntfs_object_id", id.data(), id.size(), 0) != 0) {
      if (errno != ENOSPC) failed("set the object id of", files[at], errno);
      return;
    }
    files.erase(files.begin() + static_cast<std::ptrdiff_t>(at));
    ++made_.objectIds;
  }
}

// With ntfs-3g's permissions, each owner, group and mode is a security
// descriptor of its own in $Secure.
void HealthyVolumeWriter::addOwners() {
  if (!shape_.permissions) return;
  for (const auto& [path, file] : tree_.files) {
    // The random draw is made only for files that qualify. Symbolic links are left out because
    // chown and chmod would follow them to their targets.
    if (file.traits & (kSymlink | kReparse) || !random_.percent(60)) continue;
    if (freeBytes() < reserve_) return;
    const uid_t owner = static_cast<uid_t>(1000 + random_.below(80));
    const gid_t group = static_cast<gid_t>(100 + random_.below(12));
    // The owner's read bit is set in every mode and the eight bits below it are random: a draw of
    // 0044 gives 0444, and the range is 0400 to 0777.
    if (::chown(full(path).c_str(), owner, group) != 0 ||
        ::chmod(full(path).c_str(), static_cast<mode_t>(0400 | random_.below(0400))) != 0) {
      if (errno != ENOSPC) failed("chown", path, errno);
      return;
    }
    ++made_.owners;
  }
}

void HealthyVolumeWriter::writeHiberfile() {
  const std::string path = "hiberfil.sys";
  const uint64_t id = nextId_++;
  // Windows clears the first page when it resumes: never the hibernation
  // signature there. It never leaves less than that page either (ntfs-3g
  // will not write a volume whose hiberfil.sys is shorter): a volume too
  // full for it gets none.
  constexpr uint64_t kPage = 4096;
  Status status = Status::Ok;
  switch (shape_.hiberfile) {
    case Hiberfile::None: return;
    case Hiberfile::Zeros: {
      const uint64_t size = fitting(random_.between(64 * kKiB, 8 * kMiB));
      // On a nearly full volume fitting returns 600 bytes or none, which is less than the page the
      // file must have.
      if (size < kPage) return;
      status = writeFile(path, size, id, {{0, size, true}}, kHiberfile);
      break;
    }
    case Hiberfile::Data: {
      const uint64_t size = fitting(random_.between(64 * kKiB, 8 * kMiB));
      if (size < kPage) return;
      // The first page is zeros and the data starts behind it. At exactly 4096 bytes the file is
      // that page alone.
      std::vector<Extent> extents = {{0, std::min(size, kPage), true}};
      if (size > kPage) extents.push_back({kPage, size - kPage});
      status = writeFile(path, size, id, extents, kHiberfile);
      break;
    }
    case Hiberfile::Sparse: {
      // The hole at the start is at least 1 MiB, so the first page reads as zeros without being
      // written. The optional tail is a second hole, made by extending the file past its data.
      const uint64_t hole = random_.between(1, 4) * kMiB;
      const uint64_t data = fitting(random_.between(4 * kKiB, 512 * kKiB));
      const uint64_t tail = random_.percent(50) ? random_.between(1, 2) * kMiB : 0;
      status = writeFile(path, hole + data + tail, id, {{hole, data}}, kHiberfile | kSparse);
      break;
    }
    case Hiberfile::Compressed: {
      // Compressed as Windows writes it: the root marked while it is made.
      const uint32_t was = attributes("");
      // attributes() returns 0 on failure, which is also a possible value, so ok() is what tells
      // whether `was` can be used and later restored.
      if (!ok() || !setAttributes("", was | kAttrCompressed)) return;
      const uint64_t size = std::max(fitting(random_.between(64 * kKiB, 4 * kMiB)), kPage);
      // In the variant with a hole, a size of 1200000 gives data from 4096 to 404096 and from
      // 800000 to 1100000; writeFile extends the file over the remaining 100000 bytes, which read
      // as zeros.
      std::vector<Extent> extents = {{0, kPage, true}, {kPage, size - kPage}};
      // Sometimes a hole in the middle as well.
      if (random_.percent(50) && size > 256 * kKiB)
        extents = {{0, kPage, true}, {kPage, size / 3}, {size * 2 / 3, size / 4}};
      status = writeFile(path, size, id, extents, kHiberfile | kCompressed);
      // Put back so that files made in the root after this, such as those of fillUp, are not
      // compressed. It also happens when the file did not fit, because a full volume leaves ok()
      // true.
      if (ok()) setAttributes("", was);
      break;
    }
  }
  if (status == Status::Ok) made_.hiberfile = hiberfileName(shape_.hiberfile);
}

void HealthyVolumeWriter::deleteSome() {
  if (!shape_.deletePercent) return;
  std::vector<std::string> files;
  for (const auto& [path, file] : tree_.files)
    if (!(file.traits & (kHiberfile | kReparse))) files.push_back(path);
  // Rounded down: 25 percent of 202 files deletes 50. Of a linked pair either name may go; the
  // other one keeps its entry, and its content must still be there.
  const size_t count = files.size() * static_cast<size_t>(shape_.deletePercent) / 100;
  for (size_t i = 0; i < count && ok(); ++i) {
    const size_t at = random_.below(files.size());
    if (remove(files[at])) ++made_.deleted;
    files.erase(files.begin() + static_cast<std::ptrdiff_t>(at));
  }
}

// Sizes go to writePlain without fitting, so this step does use the reserve. It ends at the first
// file that does not fit, which writeFile removes again, or after 300 files.
void HealthyVolumeWriter::fillUp() {
  if (!shape_.fill) return;
  for (int i = 0; i < 300 && ok(); ++i) {
    const std::string path = newPath(randomFolder(), random_.between(1, 60));
    const Status status = writePlain(path, random_.between(64 * kKiB, 8 * kMiB));
    if (status != Status::Ok) return;
    ++made_.filled;
  }
}

// Returns a path that was never handed out in this folder before. Names are compared in folded
// form and stay taken after a file is deleted, so a path is not reused within a run.
std::string HealthyVolumeWriter::newPath(const std::string& folder, size_t units) {
  std::set<std::u16string>& taken = names_[folder];
  std::u16string name;
  // Short names of one alphabet run out: a longer one after many tries.
  for (int tries = 1;; ++tries) {
    name = drawName(random_, units);
    if (taken.insert(folded(name)).second) break;
    // Every twentieth clash makes the name one unit longer, so the loop ends even when the short
    // names are used up: one unit becomes two after 20 tries and three after 40.
    if (tries % 20 == 0) ++units;
  }
  if (name.size() > 200) ++made_.longNames;
  return folder.empty() ? utf8(name) : folder + "/" + utf8(name);
}

// An empty string stands for the root, which is chosen in 30 percent of the draws and whenever
// there are no folders.
std::string HealthyVolumeWriter::randomFolder() {
  return folders_.empty() || random_.percent(30) ? std::string() : folders_[random_.below(folders_.size())];
}

// Out of 100 draws, about 8 are empty, 30 have up to 900 bytes, 35 up to 64 KiB, 20 up to 1 MiB
// and 7 up to 6 MiB.
uint64_t HealthyVolumeWriter::drawSize() {
  const uint64_t p = random_.below(100);
  if (p < 8) return 0;
  if (p < 38) return random_.between(1, 900);
  if (p < 73) return random_.between(1 * kKiB, 64 * kKiB);
  if (p < 93) return random_.between(64 * kKiB, 1 * kMiB);
  return random_.between(1 * kMiB, 6 * kMiB);
}

// Returns `size` if its clusters leave the reserve untouched: 5000 bytes with 4096-byte clusters
// cost 8192. Otherwise NTFS gets at most kResident bytes, which need no cluster of their own, and
// exFAT gets 0. On NTFS, sizes up to kResident therefore come back unchanged.
uint64_t HealthyVolumeWriter::fitting(uint64_t size) {
  const bool ntfs = shape_.fs == SweepFs::Ntfs;
  const uint64_t cost = ntfs && size <= kResident ? 0 : (size + shape_.cluster - 1) / shape_.cluster * shape_.cluster;
  if (cost + reserve_ <= freeBytes()) return size;
  return ntfs ? std::min(size, kResident) : 0;
}

// A failed statvfs counts as no free space, so callers shrink or stop instead of writing on.
uint64_t HealthyVolumeWriter::freeBytes() const {
  struct statvfs fs {};
  if (::statvfs(root_.c_str(), &fs) != 0) return 0;
  return static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
}

HealthyVolumeWriter::Status HealthyVolumeWriter::makeFolder(const std::string& path) {
  if (::mkdir(full(path).c_str(), 0755) != 0) {
    if (errno == ENOSPC) {
      made_.full = true;
      return Status::Full;
    }
    return failed("mkdir", path, errno);
  }
  tree_.folders.insert(path);
  ++made_.folders;
  return Status::Ok;
}

// One extent over the whole length, with a content id of its own. An empty file has no extent, and
// writeFile then only creates it.
HealthyVolumeWriter::Status HealthyVolumeWriter::writePlain(const std::string& path, uint64_t size, uint32_t traits) {
  std::vector<Extent> extents;
  if (size) extents.push_back({0, size});
  return writeFile(path, size, nextId_++, extents, traits | traitsIn(path));
}

uint32_t HealthyVolumeWriter::traitsIn(const std::string& path) const {
  const std::string& c = compressedFolder_;
  // The slash after the prefix is checked as well: with the compressed folder "ab", "ab/x" is
  // inside it and "abc/x" is not.
  return !c.empty() && path.size() > c.size() && path.compare(0, c.size(), c) == 0 && path[c.size()] == '/'
             ? uint32_t{kCompressed}
             : 0u;
}

// `extents` must be in ascending order without overlap, since the gaps between them are computed
// by unsigned subtraction. Bytes outside them are holes and enter the digest as zeros. The kFiller
// size writes until the volume is full and records nothing in tree_.
HealthyVolumeWriter::Status HealthyVolumeWriter::writeFile(const std::string& path, uint64_t size, uint64_t id,
                                                           const std::vector<Extent>& extents, uint32_t traits) {
  // O_EXCL turns a path that already exists into a failure; overwriting it would make its entry in
  // tree_ wrong.
  const int fd = ::open(full(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (errno == ENOSPC) {
      made_.full = true;
      ::unlink(full(path).c_str());  // a name the driver made before it ran out of room
      return Status::Full;
    }
    return failed("create", path, errno);
  }
  if (size == kFiller) {
    // Bytes that do not compress: a compressed folder fills up as well.
    std::string chunk(kMiB, '\0');
    SweepRandom noise(id);
    for (size_t b = 0; b < chunk.size(); b += 8) {
      const uint64_t word = noise.next();
      std::memcpy(&chunk[b], &word, 8);
    }
    ssize_t n = 0;
    while ((n = ::write(fd, chunk.data(), chunk.size())) > 0) {
    }
    // The loop above is meant to end with ENOSPC, so that is no error here; any other errno is
    // kept before close can change it.
    const int error = n < 0 && errno != ENOSPC ? errno : 0;
    made_.full = true;
    if (::close(fd) != 0 && errno != ENOSPC) return failed("close", path, errno);
    return error ? failed("write", path, error) : Status::Ok;
  }
  Digest digest;
  int error = 0;
  uint64_t at = 0;
  for (size_t e = 0; e < extents.size() && !error; ++e) {
    const Extent& x = extents[e];
    // Each extent has contents of its own, derived from the file's id: for id 100, the third
    // extent uses 100 + 131072 = 131172.
    const std::string bytes = x.zeros ? std::string(x.length, '\0') : contentBytes(id + (e << 16), x.length);
    for (size_t done = 0; done < bytes.size() && !error;) {
      const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(x.offset + done));
      if (n > 0) {
        done += static_cast<size_t>(n);
      } else {
        // pwrite may write less than asked, and the loop goes on from there. A result of 0 sets no
        // errno and would repeat forever, so it becomes EIO.
        error = n < 0 ? errno : EIO;
      }
    }
    digest.addZeros(x.offset - at);
    digest.add(bytes.data(), bytes.size());
    at = x.offset + x.length;
  }
  // Only needed when the file ends in a hole, as the last write otherwise set the length.
  if (!error && at < size && ::ftruncate(fd, static_cast<off_t>(size)) != 0) error = errno;
  digest.addZeros(size - std::min(size, at));
  // The first error wins; close only adds one when the writing itself went well.
  if (::close(fd) != 0 && !error) error = errno;
  if (error == ENOSPC) {
    made_.full = true;
    ::unlink(full(path).c_str());
    // The half-written file is gone and tree_ has no entry for it, so the expected content still
    // holds.
    return Status::Full;
  }
  if (error) return failed("write", path, error);
  tree_.files[path] = ExpectedFile{digest, {}, traits, {}};
  ++made_.files;
  if (size == 0) ++made_.empty;
  else if (size <= 900) ++made_.tiny;
  if (size >= kMiB) ++made_.large;
  if (traits & kCompressed) ++made_.compressed;
  if (traits & kSparse) ++made_.sparse;
  return Status::Ok;
}

// Writes a head, cuts it to `kept`, grows the file again and writes a tail. With first 100000,
// kept 30000, tailAt 50000, tail 10000 and size 65000, a reader must find 30000 bytes of the head,
// 20000 zeros, 10000 bytes of the tail and 5000 zeros. The bytes cut off must not come back.
HealthyVolumeWriter::Status HealthyVolumeWriter::writeResized(const std::string& path) {
  const uint64_t first = fitting(random_.between(64 * kKiB, 4 * kMiB));
  const uint64_t kept = random_.between(0, first);
  const uint64_t tailAt = random_.between(kept, first + 4 * kMiB);
  const uint64_t tail = fitting(random_.between(1, 256 * kKiB));
  const uint64_t size = tailAt + tail + (random_.percent(50) ? random_.between(1, 2 * kMiB) : 0);
  const uint64_t id = nextId_++;
  const std::string head = contentBytes(id, first), end = contentBytes(id + 1, tail);
  const int fd = ::open(full(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return ended(-1, path, errno);
  // A short pwrite leaves errno alone. Clearing it first keeps a stale value from being reported,
  // and a remaining 0 turns into EIO below.
  errno = 0;
  if (::pwrite(fd, head.data(), head.size(), 0) != static_cast<ssize_t>(head.size()) ||
      ::ftruncate(fd, static_cast<off_t>(kept)) != 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0 ||
      ::pwrite(fd, end.data(), end.size(), static_cast<off_t>(tailAt)) != static_cast<ssize_t>(end.size()))
    return ended(fd, path, errno ? errno : EIO);
  if (const Status status = ended(fd, path, 0); status != Status::Ok) return status;
  Digest digest;
  digest.add(head.data(), kept);
  digest.addZeros(tailAt - kept);
  digest.add(end.data(), end.size());
  digest.addZeros(size - tailAt - tail);
  // Marked sparse like the files with holes, but counted under `resized` and not under `sparse`.
  tree_.files[path] = ExpectedFile{digest, {}, kSparse | traitsIn(path), {}};
  ++made_.files;
  ++made_.resized;
  return Status::Ok;
}

// Closes `fd` (when open) after `error` (0: none); a volume that filled up
// loses the file.
HealthyVolumeWriter::Status HealthyVolumeWriter::ended(int fd, const std::string& path, int error) {
  // A failed open arrives here with fd -1 and its errno, so there is nothing to close. An error
  // passed in is not replaced by one from close.
  if (fd >= 0 && ::close(fd) != 0 && !error) error = errno;
  if (error == ENOSPC) {
    made_.full = true;
    ::unlink(full(path).c_str());
    return Status::Full;
  }
  return error ? failed("write", path, error) : Status::Ok;
}

// Keeps the first error, as later ones are often its consequences, and returns Failed so that a
// caller can report and return in one statement.
HealthyVolumeWriter::Status HealthyVolumeWriter::failed(const std::string& what, const std::string& path, int error) {
  if (error_.empty()) error_ = what + " " + path + ": " + std::strerror(error);
  return Status::Failed;
}

// The entry leaves tree_ only after the unlink worked; after a failure the file is still expected
// to be there.
bool HealthyVolumeWriter::remove(const std::string& path) {
  if (::unlink(full(path).c_str()) != 0) {
    failed("unlink", path, errno);
    return false;
  }
  tree_.files.erase(path);
  return true;
}

bool HealthyVolumeWriter::setAttributes(const std::string& path, uint32_t value) {
  // Highest byte first, as the attribute's name asks: directory and compressed together, 0x810,
  // are stored as 00 00 08 10.
  const unsigned char be[4] = {static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
                               static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
  if (::setxattr(full(path).c_str(), kNtfsAttributes, be, sizeof be, 0) == 0) return true;
  failed("set attributes of", path.empty() ? "/" : path, errno);
  return false;
}

uint32_t HealthyVolumeWriter::attributes(const std::string& path) {
  unsigned char be[4] = {};
  // Anything but exactly four bytes counts as a failure and returns 0, so callers have to ask ok()
  // before they use the value.
  if (::getxattr(full(path).c_str(), kNtfsAttributes, be, sizeof be) != sizeof be) {
    failed("read attributes of", path.empty() ? "/" : path, errno);
    return 0;
  }
  return uint32_t{be[0]} << 24 | uint32_t{be[1]} << 16 | uint32_t{be[2]} << 8 | be[3];
}

}  // namespace vcsweep
