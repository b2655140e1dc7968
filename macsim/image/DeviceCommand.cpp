/*
 * Holds one operation on a disk's partition table or on a FAT volume inside it, and turns it into
 * a command line for sfdisk, blkid or mtools. The factories fill just the fields their verb uses.
 * encode() flattens a command into words and decode() rebuilds it, checking counts and numbers but
 * not the form of types, identifiers or names. refusal() checks those, and windows against the
 * disk's size; it has to come back empty before call(), which builds its arguments without
 * checking again.
 */
#include "image/DeviceCommand.h"

#include <array>
#include <cctype>

#include "Platform/DecimalText.h"
#include "model/Guid.h"

namespace macsim {
namespace {

constexpr size_t kMaxEntries = 128;
constexpr int kMaxIndex = 256;
constexpr size_t kMaxTarget = 1024;
// Tables count in sectors of this size, while `size` and the offsets of probes and volumes are in
// bytes.
constexpr uint64_t kSector = 512;
constexpr char kEfiName[] = "EFI System Partition";
// A name's position is its verb's number: verbName() indexes by it and decode() casts it back. The
// order must therefore stay that of the Verb enumerators.
const std::array<std::string, 8> kVerbs = {"read-table", "write-table", "set-type",  "delete",
                                           "probe",      "make-folder", "copy-file", "copy-files"};


// True when everything after `from` is hexadecimal and `least` to `most` digits long. A text
// shorter than `from` fails; the min keeps the subtraction from wrapping below zero.
bool hexDigits(const std::string& text, size_t from, size_t least, size_t most) {
  const size_t n = text.size() - std::min(from, text.size());
  if (text.size() < from || n < least || n > most) return false;
  for (size_t i = from; i < text.size(); ++i) {
    if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

// Plain 8-4-4-4-12 form without braces, in either letter case.
bool isGuid(const std::string& text) {
  if (text.size() != 36) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

// "0x7" and "0x0c" pass; "0c" and "0x123" do not.
bool isMbrType(const std::string& text) { return text.rfind("0x", 0) == 0 && hexDigits(text, 2, 1, 2); }

// "::/a/b": names inside the FAT volume, no way up, no control character.
bool isTarget(const std::string& text) {
  if (text.size() > kMaxTarget || text.rfind("::/", 0) != 0) return false;
  // Starts behind "::/" and takes one name per round. An empty name fails, so "::/", "::/a//b" and
  // "::/a/" are all turned down.
  size_t begin = 3;
  for (;;) {
    const size_t end = std::min(text.find('/', begin), text.size());
    const std::string name = text.substr(begin, end - begin);
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name) {
      if (c < 0x20 || c == 0x7f || c == '\\') return false;
    }
    if (end == text.size()) return true;
    begin = end + 1;
  }
}

// Subtracts instead of adding, so a huge offset or length cannot wrap round and pass: with size
// 120, offset 100 and length 50, 50 is compared with the 20 left.
bool within(uint64_t offset, uint64_t length, uint64_t size) { return offset < size && length <= size - offset; }

// Returns the reason as text, or an empty string when the entry is fit to write. `sectors` is the
// disk's size in sectors, in step with the LBAs.
std::string entryRefusal(const TableEntry& e, bool gpt, uint64_t sectors) {
  if (e.startLba == 0 || e.sizeLba == 0 || !within(e.startLba, e.sizeLba, sectors)) return "a partition outside the disk";
  if (gpt ? !isGuid(e.type) : !isMbrType(e.type)) return "a partition type of the wrong form";
  // A GPT entry may leave its GUID empty, as script() then makes one; an MBR entry must have none.
  if (gpt ? !e.uuid.empty() && !isGuid(e.uuid) : !e.uuid.empty()) return "a partition GUID of the wrong form";
  if (!e.name.empty() && e.name != kEfiName) return "a partition name other than \"EFI System Partition\"";
  return {};
}

std::string tableRefusal(const TableInfo& t, uint64_t size) {
  const bool gpt = t.scheme == "GPT";
  if (!gpt && t.scheme != "MBR") return "a table scheme other than GPT or MBR";
  if (!t.id.empty() && (gpt ? !isGuid(t.id) : !(t.id.rfind("0x", 0) == 0 && hexDigits(t.id, 2, 1, 8)))) {
    return "a table identifier of the wrong form";
  }
  if (t.entries.size() > kMaxEntries) return "too many partitions";
  for (const TableEntry& e : t.entries) {
    // The division drops a partial last sector, so no partition can reach into it.
    if (std::string why = entryRefusal(e, gpt, size / kSector); !why.empty()) return why;
  }
  return {};
}

// sfdisk's script: numbers and checked type codes only; a name other than
// the EFI partition's fixed one never reaches it (the script has no quoting).
std::string script(const TableInfo& table) {
  const bool gpt = table.scheme == "GPT";
  std::string s = gpt ? "label: gpt\n" : "label: dos\n";
  if (!table.id.empty()) s += "label-id: " + table.id + "\n";
  s += "unit: sectors\n";
  if (gpt) s += "first-lba: 34\n";
  for (const TableEntry& e : table.entries) {
    // The type loses its "0x" for an MBR table: "0x0c" is written as "0c". This relies on the form
    // that entryRefusal() checked.
    s += "start=" + std::to_string(e.startLba) + ", size=" + std::to_string(e.sizeLba) + ", type=" +
         (gpt ? e.type : e.type.substr(2));
    // A random GUID is made each time the script is built, so two calls for the same table can
    // differ here.
    if (gpt) s += ", uuid=" + (e.uuid.empty() ? Guid::random() : e.uuid);
    if (gpt && e.name == kEfiName) s += ", name=\"EFI System Partition\"";
    s += "\n";
  }
  return s;
}

const std::vector<std::string> kSfdiskWrite = {"--quiet", "--no-reread", "--no-tell-kernel"};

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Reads verb, scheme, identifier, count, then five words per entry. Two entries need exactly 4 + 5
// * 2 = 14 words, the second starting at word 9.
std::optional<TableInfo> decodeTable(const std::vector<std::string>& p) {
  uint64_t count = 0;
  // The count is bounded before it is multiplied, so 5 * count cannot overflow and match a short
  // list.
  if (p.size() < 4 || !vc::decimalValue(p[3], count) || count > kMaxEntries || p.size() != 4 + 5 * count) return std::nullopt;
  TableInfo t;
  t.scheme = p[1];
  t.id = p[2];
  for (size_t i = 0; i < count; ++i) {
    const size_t at = 4 + 5 * i;
    TableEntry e;
    if (!vc::decimalValue(p[at], e.startLba) || !vc::decimalValue(p[at + 1], e.sizeLba)) return std::nullopt;
    // The index is not among the words; it is the entry's place in the list, from 1.
    e.index = static_cast<int>(i + 1);
    e.type = p[at + 2];
    e.uuid = p[at + 3];
    e.name = p[at + 4];
    t.entries.push_back(std::move(e));
  }
  return t;
}

}  // namespace

DeviceCommand DeviceCommand::readTable() { return DeviceCommand(Verb::ReadTable); }

DeviceCommand DeviceCommand::writeTable(const TableInfo& table) {
  DeviceCommand c(Verb::WriteTable);
  c.table_ = table;
  for (TableEntry& e : c.table_.entries) {
    // Cleared here so that a table carrying other names is still accepted; a name arriving through
    // decode() is kept, and refusal() turns it down.
    if (e.name != kEfiName) e.name.clear();  // no other name is written
  }
  return c;
}

DeviceCommand DeviceCommand::setType(int index, const std::string& code) {
  DeviceCommand c(Verb::SetType);
  c.index_ = index;
  c.code_ = code;
  return c;
}

DeviceCommand DeviceCommand::remove(int index) {
  DeviceCommand c(Verb::Delete);
  c.index_ = index;
  return c;
}

DeviceCommand DeviceCommand::probe(uint64_t offset, uint64_t length) {
  DeviceCommand c(Verb::Probe);
  c.offset_ = offset;
  c.length_ = length;
  return c;
}

DeviceCommand DeviceCommand::makeFolders(uint64_t offset, const std::vector<std::string>& targets) {
  DeviceCommand c(Verb::MakeFolder);
  c.offset_ = offset;
  c.targets_ = targets;
  return c;
}

DeviceCommand DeviceCommand::copyFile(uint64_t offset, const std::string& target) {
  // The copy verbs use the same two fields as a folder to make, so only the verb is changed.
  DeviceCommand c = makeFolder(offset, target);
  c.verb_ = Verb::CopyFile;
  return c;
}

DeviceCommand DeviceCommand::copyFiles(uint64_t offset, const std::string& folder) {
  DeviceCommand c = makeFolder(offset, folder);
  c.verb_ = Verb::CopyFiles;
  return c;
}

std::string DeviceCommand::verbName() const { return kVerbs[static_cast<size_t>(verb_)]; }

// An empty string means the command may run. `size` is the disk's length in bytes; at 0, no probe
// or volume command passes.
std::string DeviceCommand::refusal(uint64_t size) const {
  switch (verb_) {
    case Verb::ReadTable:
      return {};
    case Verb::WriteTable:
      return tableRefusal(table_, size);
    case Verb::SetType:
      // Here an MBR code comes without the "0x" that a table entry's type carries: "c" or "0c".
      // The partition number is then checked by the case below.
      if (!isGuid(code_) && !hexDigits(code_, 0, 1, 2)) return "a partition type of the wrong form";
      [[fallthrough]];
    case Verb::Delete:
      return index_ >= 1 && index_ <= kMaxIndex ? std::string() : "a partition number out of range";
    case Verb::Probe:
      return length_ > 0 && within(offset_, length_, size) ? std::string() : "a window outside the disk";
    case Verb::MakeFolder:
    case Verb::CopyFile:
    case Verb::CopyFiles:
      // Asking for one byte makes this a test that the volume starts inside the disk; its length
      // is not known here.
      if (!within(offset_, 1, size)) return "a volume outside the disk";
      if (targets_.empty() || targets_.size() > (verb_ == Verb::MakeFolder ? kMaxFolders : 1)) {
        return "a number of names out of range";
      }
      for (const std::string& t : targets_) {
        // The volume's root is no valid target by isTarget(), which wants a name, but it is a fair
        // destination for copying a set of files.
        if (!isTarget(t) && !(verb_ == Verb::CopyFiles && t == "::/")) return "a name that is not a plain path in the volume";
      }
      return {};
  }
  return "an unknown command";
}

DeviceCommand::Call DeviceCommand::call(const std::string& file) const {
  // mtools takes "file@@offset" as a volume starting that many bytes into the file:
  // "disk.img@@1048576" starts at 1 MiB.
  const std::string volume = file + "@@" + std::to_string(offset_);
  switch (verb_) {
    case Verb::ReadTable:
      // The "--" ends the options, so a file name beginning with a dash is not read as one.
      return {"sfdisk", {"--json", "--", file}, std::nullopt, {}};
    case Verb::WriteTable:
      // Old signatures on the disk are wiped, while those inside the new partitions stay, so a
      // file system already lying there keeps its own.
      return {"sfdisk", joined(kSfdiskWrite, {"--wipe", "always", "--wipe-partitions", "never", "--", file}), script(table_), {}};
    case Verb::SetType:
      return {"sfdisk", joined(kSfdiskWrite, {"--part-type", "--", file, std::to_string(index_), code_}), std::nullopt, {}};
    case Verb::Delete:
      return {"sfdisk", joined(kSfdiskWrite, {"--delete", "--", file, std::to_string(index_)}), std::nullopt, {}};
    case Verb::Probe:
      return {"blkid",
              {"-p", "-o", "udev", "-O", std::to_string(offset_), "--size", std::to_string(length_), "--", file},
              std::nullopt, {}};
    case Verb::MakeFolder:
      return {"mmd", joined({"-i", volume}, targets_), std::nullopt, {}};
    case Verb::CopyFile:
      // The source "-" is standard input, and "-D o" overwrites an existing file instead of
      // asking.
      return {"mcopy", {"-Q", "-D", "o", "-i", volume, "-", targets_.front()}, std::nullopt, {}};
    case Verb::CopyFiles:
      // The closing slash marks the target as a folder: "::/EFI" becomes "::/EFI/". The root
      // already ends in one.
      return {"mcopy",
              {"-Q", "-D", "o", "-i", volume, "s:", targets_.front() == "::/" ? "::/" : targets_.front() + "/"},
              std::nullopt,
              {std::string("MTOOLSRC=") + kStagingConfig}};
  }
  return {};
}

// The word order is a contract with decode(); a change to one needs the same change in the other.
std::vector<std::string> DeviceCommand::encode() const {
  std::vector<std::string> parts = {verbName()};
  switch (verb_) {
    case Verb::ReadTable:
      break;
    case Verb::WriteTable:
      parts.insert(parts.end(), {table_.scheme, table_.id, std::to_string(table_.entries.size())});
      for (const TableEntry& e : table_.entries) {
        // Empty GUIDs and names still take up a word, so each entry is five words and the count
        // tells the total.
        parts.insert(parts.end(), {std::to_string(e.startLba), std::to_string(e.sizeLba), e.type, e.uuid, e.name});
      }
      break;
    case Verb::SetType:
      parts.insert(parts.end(), {std::to_string(index_), code_});
      break;
    case Verb::Delete:
      parts.push_back(std::to_string(index_));
      break;
    case Verb::Probe:
      parts.insert(parts.end(), {std::to_string(offset_), std::to_string(length_)});
      break;
    case Verb::MakeFolder:
    case Verb::CopyFile:
    case Verb::CopyFiles:
      parts.push_back(std::to_string(offset_));
      parts.insert(parts.end(), targets_.begin(), targets_.end());
      break;
  }
  return parts;
}

std::optional<DeviceCommand> DeviceCommand::decode(const std::vector<std::string>& p) {
  size_t verb = 0;
  while (!p.empty() && verb < kVerbs.size() && kVerbs[verb] != p[0]) ++verb;
  if (p.empty() || verb == kVerbs.size()) return std::nullopt;
  DeviceCommand c(static_cast<Verb>(verb));
  uint64_t index = 0;
  switch (c.verb_) {
    case Verb::ReadTable:
      return p.size() == 1 ? std::optional(c) : std::nullopt;
    case Verb::WriteTable: {
      auto table = decodeTable(p);
      if (!table) return std::nullopt;
      c.table_ = std::move(*table);
      return c;
    }
    case Verb::SetType:
    case Verb::Delete:
      // The bound is tested before the cast to int, so the number cannot be cut short. A 0 gets
      // through here and is turned down by refusal().
      if (p.size() != (c.verb_ == Verb::SetType ? 3u : 2u) || !vc::decimalValue(p[1], index) || index > kMaxIndex) {
        return std::nullopt;
      }
      c.index_ = static_cast<int>(index);
      if (c.verb_ == Verb::SetType) c.code_ = p[2];
      return c;
    case Verb::Probe:
      if (p.size() != 3 || !vc::decimalValue(p[1], c.offset_) || !vc::decimalValue(p[2], c.length_)) return std::nullopt;
      return c;
    case Verb::MakeFolder:
    case Verb::CopyFile:
    case Verb::CopyFiles:
      // A folder command takes 1 to kMaxFolders targets after its verb and offset; a copy takes
      // exactly one.
      if (p.size() < 3 || (c.verb_ != Verb::MakeFolder && p.size() != 3) || p.size() > 2 + kMaxFolders ||
          !vc::decimalValue(p[1], c.offset_)) {
        return std::nullopt;
      }
      c.targets_.assign(p.begin() + 2, p.end());
      return c;
  }
  return std::nullopt;
}

}  // namespace macsim
