/*
 * Runs outside file system tools on a volume image and turns their answers into values that a test
 * can compare. The check tools give verdicts, while a mounted driver and sleuthkit each give a
 * listing with digests of the contents. One differences function sets a driver's read against the
 * wanted tree, the other sets two sleuthkit reads against each other. ntfsAttributeLists takes its
 * record numbers from the listing of a finished readBySleuthkit, so that call comes first. A read
 * that fails leaves its read flag false and says why in error.
 */
#include "helpers/HealthyVolumeOracle.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <regex>

#include "helpers/SweepTools.h"

namespace vcsweep {
namespace {

ToolVerdict verdictOf(const std::string& tool, const ToolRun& run) {
  return {tool, run.ok(), run.ok() ? std::string() : lastLine(run)};
}

// Digests the file piece by piece, so its size does not matter to memory; the 1 MiB buffer is kept
// per thread between calls. After a false return the digest may hold the part read before the
// error.
bool readWhole(const std::string& path, Digest& digest) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  static thread_local std::string buffer(1 << 20, '\0');
  ssize_t n = 0;
  while ((n = ::read(fd, buffer.data(), buffer.size())) > 0) digest.add(buffer.data(), static_cast<size_t>(n));
  ::close(fd);
  // read gives 0 at the end of the file and -1 on an error, so this tells a whole file from a
  // broken one.
  return n == 0;
}

// The named streams ntfs-3g shows as "user." attributes.
bool readStreams(const std::string& path, std::map<std::string, Digest>& streams) {
  const ssize_t length = ::listxattr(path.c_str(), nullptr, 0);
  if (length < 0) return false;
  std::string names(static_cast<size_t>(length), '\0');
  const ssize_t got = ::listxattr(path.c_str(), names.data(), names.size());
  // The list may change between the two calls, so only the bytes the second one returned are
  // walked. With an empty list the second call has size 0 too and asks for the length again; a
  // larger answer then means that names have appeared.
  if (got < 0 || got > length) return false;
  // Each name ends with a NUL. For "user.a" and "user.bc" the offset goes 0, 7, 15, and the
  // streams are stored as "a" and "bc".
  for (size_t at = 0; at < static_cast<size_t>(got);) {
    const std::string name = names.c_str() + at;
    at += name.size() + 1;
    if (name.rfind("user.", 0) != 0) continue;
    const ssize_t size = ::getxattr(path.c_str(), name.c_str(), nullptr, 0);
    if (size < 0) return false;
    std::string value(static_cast<size_t>(size), '\0');
    // A value whose size changed since it was asked for fails the read, so no digest of a partial
    // value is kept.
    if (::getxattr(path.c_str(), name.c_str(), value.data(), value.size()) != size) return false;
    streams[name.substr(5)] = digestOf(value);
  }
  return true;
}

// Fills the tree with paths relative to root. An entry whose status cannot be had goes to
// unreadable and the walk goes on, but a file or stream that cannot be read ends it with error set
// and the tree partly filled. The iterator does not follow links to folders by default, so links
// cannot lead the walk in circles.
void walk(const std::string& root, ReadTree& result, bool streams) {
  std::error_code listing;
  for (auto it = std::filesystem::recursive_directory_iterator(root, listing);
       !listing && it != std::filesystem::recursive_directory_iterator(); it.increment(listing)) {
    const std::string path = it->path().lexically_relative(root).generic_string();
    const std::string full = it->path().string();
    std::error_code ec;
    const std::filesystem::file_status status = it->symlink_status(ec);
    if (ec) {
      result.unreadable.insert(path);
    } else if (std::filesystem::is_symlink(status)) {
      // A link counts as a file whose bytes are the text of its target, so the target need not
      // exist.
      result.tree.files[path].data = digestOf(std::filesystem::read_symlink(it->path(), ec).string());
    } else if (std::filesystem::is_directory(status)) {
      result.tree.folders.insert(path);
    } else {
      ExpectedFile& file = result.tree.files[path];
      if (!readWhole(full, file.data) || (streams && !readStreams(full, file.streams))) {
        result.error = "cannot read " + path;
        return;
      }
    }
  }
  // A failed increment also ends the loop, so only this check tells a broken listing from a
  // finished one.
  if (listing) result.error = "cannot list " + root + ": " + listing.message();
}

}  // namespace

std::vector<ToolVerdict> checkTools(SweepFs fs, const std::string& image) {
  if (fs == SweepFs::ExFat) return {verdictOf("fsck.exfat -n", runTool({"fsck.exfat", "-n", image}))};
  // Both tools always run, so a failure of the first does not hide the verdict of the second. The
  // image ntfsclone saves goes to /dev/null, as only its exit and last words are wanted.
  return {verdictOf("ntfsfix -n", runTool({"ntfsfix", "-n", image})),
          verdictOf("ntfsclone accounting",
                    runTool({"ntfsclone", "--save-image", "--metadata", "-O", "/dev/null", image}))};
}

bool allPass(const std::vector<ToolVerdict>& verdicts) {
  for (const ToolVerdict& v : verdicts)
    if (!v.passes) return false;
  return true;
}

std::string describe(const std::vector<ToolVerdict>& verdicts) {
  std::string s;
  for (const ToolVerdict& v : verdicts)
    s += (s.empty() ? "" : ", ") + v.tool + ": " + (v.passes ? "clean" : "REJECTS (" + v.detail + ")");
  return s;
}

ReadTree readByDriver(const HealthyVolumeShape& shape, const std::string& image, const std::string& mountAt) {
  ReadTree result;
  // Declared before the mount because locals are destroyed in reverse order: the loop device must
  // outlive the mount that reads from it. It stays empty for NTFS, where ntfs-3g opens the image
  // itself.
  std::unique_ptr<SweepLoop> loop;
  std::vector<std::string> argv;
  if (shape.fs == SweepFs::Ntfs) {
    argv = {"ntfs-3g", "-o", "ro,no_detach,streams_interface=xattr", image, mountAt};
  } else {
    loop = std::make_unique<SweepLoop>(image, shape.sector, true);
    if (loop->path().empty()) {
      result.error = "no loop device";
      return result;
    }
    argv = {"mount.exfat-fuse", "-d", "-o", "ro", loop->path(), mountAt};
  }
  DriverMount mount(argv, mountAt);
  if (!mount.mounted()) {
    result.error = argv[0] + " does not mount it";
    return result;
  }
  walk(mountAt, result, shape.fs == SweepFs::Ntfs);
  // The unmount is tried even after a failed walk, as it stands first in the condition; its own
  // failure is reported only when no earlier error would be overwritten.
  if (!mount.unmount() && result.error.empty()) {
    result.error = "cannot unmount " + mountAt + (mount.heldBy().empty() ? "" : ": still mounted by " + mount.heldBy());
  }
  result.read = result.error.empty();
  return result;
}

SleuthkitRead readBySleuthkit(const std::string& image, const std::set<std::string>& sample) {
  SleuthkitRead result;
  // "r/r 66-128-4:\tfolder/name:stream": the types, the address, the path.
  const ToolRun listing = runTool({"fls", "-r", "-p", "-u", image});
  if (!listing.ok()) {
    result.error = "fls: " + lastLine(listing);
    return result;
  }
  // A last line without a newline still counts: end becomes the size of the output, and the next
  // start lies past it. In "r/r 66-128-4:\tname" the tab mark is found at 12, so the address is
  // the 8 characters from 4 on.
  for (size_t at = 0, end; at < listing.out.size(); at = end + 1) {
    end = listing.out.find('\n', at);
    if (end == std::string::npos) end = listing.out.size();
    const std::string line = listing.out.substr(at, end - at);
    const size_t tab = line.find(":\t");
    // A file's name type may be unknown ("-/r"); its record says file.
    if (line.size() < 4 || tab == std::string::npos || line.compare(1, 3, "/r ") != 0) continue;
    const std::string path = line.substr(tab + 2);
    // The file system's own files, and exFAT's label.
    if (path.empty() || path[0] == '$' || path.find(" (Volume Label Entry)") != std::string::npos) continue;
    result.listed[line.substr(4, tab - 4)] = path;
  }
  for (const std::string& address : sample) {
    const size_t dash = address.find('-');
    // fls does not list a reparse point by itself, so its path is borrowed from another address of
    // the same record. For "66-192" the search starts at "66-" and may find "66-128-4"; the dash
    // in the compared prefix keeps record 660 from matching.
    if (!result.listed.count(address) && address.compare(dash, std::string::npos, "-192") == 0) {
      const auto file = result.listed.lower_bound(address.substr(0, dash + 1));
      if (file != result.listed.end() && file->first.compare(0, dash + 1, address, 0, dash + 1) == 0)
        result.listed[address] = file->second + kReparsePointOf;
    }
    // An address that is not listed gets no bytes, so each key of bytes is also a key of listed,
    // which the comparison of two reads relies on.
    if (!result.listed.count(address)) continue;
    const ToolRun read = runTool({"icat", image, address});
    // What icat cannot read matches no file's bytes.
    result.bytes[address] = read.ok() ? digestOf(read.out) : Digest{~0ull, 0};
  }
  result.read = true;
  return result;
}

std::vector<std::string> differences(const FileTree& want, const ReadTree& got, size_t limit) {
  std::vector<std::string> lines;
  size_t more = 0;
  // Differences past the limit are only counted. With a limit of 12, fifteen of them give twelve
  // lines and then "and 3 more".
  const auto note = [&](const std::string& line) {
    if (lines.size() < limit) {
      lines.push_back(line);
    } else {
      ++more;
    }
  };
  if (!got.read) note("not read: " + got.error);
  for (const auto& [path, file] : want.files) {
    // A reparse point the driver cannot open is expected, so it is not reported as missing here,
    // nor as unopened further down.
    if ((file.traits & kReparse) && got.unreadable.count(path)) continue;
    const auto found = got.tree.files.find(path);
    if (found == got.tree.files.end()) {
      note("missing " + path);
      continue;
    }
    // What ntfs-3g shows of a reparse point it does not know is its own.
    if (!(found->second.data == file.data) && !(file.traits & kReparse))
      note(path + ": " + std::to_string(found->second.data.size) + " bytes, not the " +
           std::to_string(file.data.size) + " written");
    for (const auto& [name, stream] : file.streams) {
      const auto s = found->second.streams.find(name);
      if (s == found->second.streams.end()) {
        note("missing stream " + path + ":" + name);
      } else if (!(s->second == stream)) {
        note("stream " + path + ":" + name + " differs");
      }
    }
    for (const auto& [name, stream] : found->second.streams)
      if (!file.streams.count(name)) note("extra stream " + path + ":" + name);
  }
  for (const auto& [path, file] : got.tree.files)
    if (!want.files.count(path)) note("extra file " + path);
  for (const std::string& path : got.unreadable)
    if (!want.files.count(path) || !(want.files.at(path).traits & kReparse)) note("cannot open " + path);
  for (const std::string& folder : want.folders)
    if (!got.tree.folders.count(folder)) note("missing folder " + folder);
  for (const std::string& folder : got.tree.folders)
    if (!want.folders.count(folder)) note("extra folder " + folder);
  if (more) lines.push_back("and " + std::to_string(more) + " more");
  return lines;
}

// Files are matched by address alone, so a changed path at the same address is not reported.
// Contents are compared only where both reads sampled the address, and lines past the limit are
// dropped without a count.
std::vector<std::string> differences(const SleuthkitRead& before, const SleuthkitRead& after, size_t limit) {
  std::vector<std::string> lines;
  if (!after.read) return {"not read: " + after.error};
  for (const auto& [address, path] : before.listed)
    if (!after.listed.count(address) && lines.size() < limit) lines.push_back("no longer lists " + path);
  for (const auto& [address, path] : after.listed)
    if (!before.listed.count(address) && lines.size() < limit) lines.push_back("lists " + path + " anew");
  for (const auto& [address, digest] : before.bytes) {
    const auto found = after.bytes.find(address);
    if (found != after.bytes.end() && !(found->second == digest) && lines.size() < limit)
      lines.push_back("reads " + before.listed.at(address) + " (" + address + ") otherwise");
  }
  return lines;
}

std::vector<std::string> ntfsAttributeLists(const std::string& image, const SleuthkitRead& sleuthkit,
                                            const std::vector<std::string>& paths) {
  static const std::map<int, const char*> kNames = {
      {16, "$STANDARD_INFORMATION"}, {48, "$FILE_NAME"}, {64, "$OBJECT_ID"}, {80, "$SECURITY_DESCRIPTOR"},
      {128, "$DATA"}, {144, "$INDEX_ROOT"}, {160, "$INDEX_ALLOCATION"}, {176, "$BITMAP"},
      {192, "$REPARSE_POINT"}, {208, "$EA_INFORMATION"}, {224, "$EA"}, {256, "$LOGGED_UTILITY_STREAM"}};
  // istat lists an attribute list's entries: "Type: 144-3  MFT Entry: 70  VCN: 0".
  static const std::regex entry(R"(Type: (\d+)-\d+\s+MFT Entry: (\d+)\s+VCN: \d+)");
  std::vector<std::string> found;
  // Adds a line only for a record that has an attribute list; a failed istat adds nothing. Entries
  // that name the record itself are passed over, and the set keeps each type found elsewhere once,
  // however many pieces it has.
  const auto look = [&](const std::string& record, const std::string& name) {
    const ToolRun run = runTool({"istat", image, record});
    if (!run.ok() || run.out.find("$ATTRIBUTE_LIST") == std::string::npos) return;
    std::set<std::string> elsewhere;
    for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), entry); it != std::sregex_iterator(); ++it)
      if ((*it)[2].str() != record) {
        const auto known = kNames.find(std::stoi((*it)[1].str()));
        elsewhere.insert(known != kNames.end() ? known->second : (*it)[1].str());
      }
    std::string text = name;
    for (const std::string& type : elsewhere) text += (type == *elsewhere.begin() ? ": " : ", ") + type;
    found.push_back(text + (elsewhere.empty() ? ": all in its own record" : " in extension records"));
  };
  // NTFS fixes these record numbers: 5 is the root folder and 0 is $MFT.
  look("5", "root folder");
  look("0", "$MFT");
  std::map<std::string, std::string> addresses;
  // Turns the listing round to search by path. Where two addresses share a path, the later one in
  // the map's order stays.
  for (const auto& [address, path] : sleuthkit.listed) addresses[path] = address;
  for (const std::string& path : paths) {
    const auto at = addresses.find(path);
    // The record number is the part before the first dash, 66 of "66-128-4". A path without an
    // address is skipped.
    if (at != addresses.end()) look(at->second.substr(0, at->second.find('-')), path);
  }
  return found;
}

}  // namespace vcsweep
