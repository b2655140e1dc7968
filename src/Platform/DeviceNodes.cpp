/*
 * Turns a device path into the backing file or block device and the byte range that hold its data.
 * The path is parsed into a disk and a slice number, machine.json is read through a MachineSource
 * and measured before its tree is built, and the disk is looked up in that tree. When the named
 * disk's image no longer has the recorded stamp, the source is refreshed once and the text read
 * again, so that the window is computed from the newer probe. A bad path, unreadable text or a
 * field of the wrong type gives an empty result instead of a JSON exception.
 */
#include "Platform/DeviceNodes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "Platform/Paths.h"
#include "Platform/ProcessRunner.h"
#include "Platform/SystemTools.h"

namespace vc {
namespace {

using nlohmann::json;

struct Name {
  std::string whole;  // "disk4"
  int slice = -1;     // 2 for "disk4s2"; -1 for the whole disk
};

// Reads one to six digits at s[i] and leaves i behind them. A seventh digit fails the call instead
// of splitting the number: "1234567" stops after 123456 with '7' still next. Six digits also keep
// the value within an int.
bool readNumber(std::string_view s, size_t& i, int& out) {
  size_t start = i;
  long v = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && i - start < 6) v = v * 10 + (s[i++] - '0');
  out = static_cast<int>(v);
  return i > start && (i == s.size() || !std::isdigit(static_cast<unsigned char>(s[i])));
}

// "/dev/disk4s2", "/dev/rdisk4s2", "disk4s2" -> {disk4, 2}; anything else -> nullopt.
std::optional<Name> parse(std::string_view path) {
  // The raw prefix has to be tried first: "/dev/" matches "/dev/rdisk4" too and would leave
  // "rdisk4", which the "disk" test turns down.
  if (path.rfind("/dev/r", 0) == 0) path.remove_prefix(6);
  else if (path.rfind("/dev/", 0) == 0) path.remove_prefix(5);
  if (path.rfind("disk", 0) != 0) return std::nullopt;
  size_t i = 4;
  int disk = 0, slice = -1;
  if (!readNumber(path, i, disk)) return std::nullopt;
  if (i < path.size()) {
    // The slice must end the path, so "disk4s2s1" is refused. Refusing slice 0 matters to
    // windowOf, where a partition without an index reads as 0 and so can't match.
    if (path[i++] != 's' || !readNumber(path, i, slice) || slice == 0 || i != path.size()) return std::nullopt;
  }
  // Rebuilt from the number, so "disk04" and "disk4" look up the same id.
  return Name{"disk" + std::to_string(disk), slice};
}

// A look at a machine's text before its tree is built, which stops at the
// first value past the bounds: a tree grows with the values and the
// nesting, and a hostile file of brackets would grow one many times its
// size (in the memory of whoever parses it: root, for the NFS app).
class BoundedShape final : public json::json_sax_t {
 public:
  static constexpr int kMaxDepth = 64;
  static constexpr size_t kMaxValues = 100000;
  bool null() override { return value(); }
  bool boolean(bool) override { return value(); }
  bool number_integer(json::number_integer_t) override { return value(); }
  bool number_unsigned(json::number_unsigned_t) override { return value(); }
  bool number_float(json::number_float_t, const json::string_t&) override { return value(); }
  bool string(json::string_t&) override { return value(); }
  bool binary(json::binary_t&) override { return false; }
  bool start_object(std::size_t) override { return opened(); }
  // Keys count too: {"a":1} costs three values, for the object, the key and the number.
  bool key(json::string_t&) override { return value(); }
  bool end_object() override { return closed(); }
  bool start_array(std::size_t) override { return opened(); }
  bool end_array() override { return closed(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  bool value() { return ++values_ <= kMaxValues; }
  // False makes the parser stop, here at the 65th open level.
  bool opened() { return ++depth_ <= kMaxDepth && value(); }
  // Only the depth goes back down. values_ runs over the whole text, so many small siblings reach
  // the limit just as one long list does.
  bool closed() {
    --depth_;
    return true;
  }
  int depth_ = 0;
  size_t values_ = 0;
};

// The first pass keeps only two counters; the tree is built once that pass succeeds. The false
// argument makes json::parse return a discarded value instead of throwing, which matters because
// neither resolveIn nor hostDeviceAttached calls this inside a try block that covers the first
// read.
std::optional<json> parseMachine(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  BoundedShape shape;
  if (!json::sax_parse(*text, &shape)) return std::nullopt;
  json machine = json::parse(*text, nullptr, false);
  if (machine.is_discarded() || !machine.is_object()) return std::nullopt;
  return machine;
}

std::optional<std::string> readMachineText(const std::string& root) {
  std::ifstream in(root + "/machine.json");
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A member list of `object`, or an empty one; a reference, never a copy.
const json& listOf(const json& object, const char* key) {
  // Static because the caller gets a reference; a local array would be gone before it is iterated.
  static const json empty = json::array();
  auto it = object.find(key);
  return it != object.end() && it->is_array() ? *it : empty;
}

const json* findById(const json& list, const std::string& id) {
  if (!list.is_array()) return nullptr;
  for (const json& entry : list) {
    // value() throws when "id" is present but not a string, and resolveIn catches that. With
    // duplicate ids the first entry wins.
    if (entry.is_object() && entry.value("id", std::string()) == id) return &entry;
  }
  return nullptr;
}

// A device takes precedence over an image. A relative image is joined to the root: "a.img" under
// "/m" becomes "/m/a.img". With neither field the result is empty, and windowOf then returns
// nothing.
std::string backingOf(const json& disk, const std::string& root) {
  std::string device = disk.value("device", std::string());
  if (!device.empty()) return device;
  std::string image = disk.value("image", std::string());
  if (image.empty()) return {};
  return image.front() == '/' ? image : root + "/" + image;
}

// The bytes of the backing file changed since the machine last probed them.
bool stale(const json& disk, const MachineSource& source) {
  if (!disk.value("device", std::string()).empty()) return false;
  const auto now = source.imageStamp(backingOf(disk, source.root()));
  // Without a current stamp, as for a missing image, the recorded layout is used as it stands.
  if (!now) return false;
  // A disk with no recorded stamp compares as zeros, so an existing image normally counts as
  // changed and is probed.
  const json stamp = disk.value("stamp", json::object());
  return stamp.value("size", uint64_t{0}) != now->size || stamp.value("mtimeNs", int64_t{0}) != now->mtimeNs ||
         stamp.value("ctimeNs", int64_t{0}) != now->ctimeNs;
}

// $MACSIM_ROOT, read by path with this process's rights.
class PathSource final : public MachineSource {
 public:
  explicit PathSource(std::string root) : root_(std::move(root)) {}
  std::string root() const override { return root_; }
  std::optional<std::string> machineText() const override { return readMachineText(root_); }
  std::optional<Stamp> imageStamp(const std::string& backingPath) const override {
    struct stat st {};
    if (::stat(backingPath.c_str(), &st) != 0 || S_ISBLK(st.st_mode)) return std::nullopt;
    // The seconds are widened before the multiplication so that it is done in 64 bits: 2 s and 5
    // ns become 2000000005.
    return Stamp{static_cast<uint64_t>(st.st_size),
                 static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                 static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
  }
  bool refresh() const override {
    std::string program = SystemTools::macsimProgram();
    if (program.empty()) return true;
    ProcessSpec spec;
    spec.program = program;
    spec.args = {"refresh", "--root", root_};
    spec.timeout = std::chrono::seconds(60);
    // The outcome of the run isn't looked at: resolveIn reads machine.json again either way and
    // works with what it then holds.
    ProcessRunner::shared().run(spec);
    return true;
  }

 private:
  std::string root_;
};

std::optional<DeviceWindow> windowOf(const json& machine, const Name& name, const std::string& root,
                                     const std::string& identifier) {
  const json* disk = findById(listOf(machine, "disks"), name.whole);
  std::optional<Name> through;
  if (!disk) {
    // A container's synthesized disk is the partition that stores it; its
    // volumes have no bytes of their own here.
    const json* container = findById(listOf(machine, "containers"), name.whole);
    if (!container || name.slice >= 0) return std::nullopt;
    // With "disk5" stored on "disk4s2", through becomes {disk4, 2} and the rest proceeds as if
    // that slice had been asked for. identifier stays "disk5" while wholeDisk becomes "disk4".
    through = parse(container->value("store", std::string()));
    if (!through || through->slice < 0) return std::nullopt;
    disk = findById(listOf(machine, "disks"), through->whole);
    if (!disk) return std::nullopt;
  }
  DeviceWindow w;
  w.identifier = identifier;
  w.wholeDisk = disk->value("id", std::string());
  w.backingPath = backingOf(*disk, root);
  w.isBlockDevice = !disk->value("device", std::string()).empty();
  w.blockSize = disk->value("blockSize", 512u);
  w.writable = disk->value("writable", true);
  w.length = disk->value("size", uint64_t{0});
  int slice = through ? through->slice : name.slice;
  // For a whole disk the offset stays 0 and the length is the disk's own size.
  if (slice < 0) return w.backingPath.empty() ? std::nullopt : std::optional<DeviceWindow>(w);
  const uint64_t diskBytes = w.length;
  for (const json& p : listOf(*disk, "partitions")) {
    if (p.value("index", 0) != slice) continue;
    w.offset = p.value("offset", uint64_t{0});
    w.length = p.value("size", uint64_t{0});
    // A table can name sectors past the disk's end: the window stops there.
    if (diskBytes) {
      // Testing the offset first keeps the subtraction below from wrapping. On a disk of 1000
      // bytes, a partition at 900 with size 200 is cut to 100.
      if (w.offset >= diskBytes) return std::nullopt;
      w.length = std::min(w.length, diskBytes - w.offset);
    }
    return w.backingPath.empty() ? std::nullopt : std::optional<DeviceWindow>(w);
  }
  return std::nullopt;
}

}  // namespace

std::optional<DeviceWindow> DeviceNodes::resolve(std::string_view devicePath) const {
  return resolveIn(PathSource(Paths::macsimRoot()), devicePath);
}

std::optional<DeviceWindow> DeviceNodes::resolveIn(const MachineSource& source, std::string_view devicePath) {
  auto name = parse(devicePath);
  if (!name) return std::nullopt;
  const std::string root = source.root();
  auto machine = parseMachine(source.machineText());
  if (!machine) return std::nullopt;
  std::string identifier = name->whole + (name->slice >= 0 ? "s" + std::to_string(name->slice) : "");
  try {
    if (const json* disk = findById(listOf(*machine, "disks"), name->whole)) {
      if (stale(*disk, source)) {
        if (!source.refresh()) return std::nullopt;
        // disk points into this tree and dangles from here on, so windowOf has to look the disk up
        // again in the new one.
        machine.reset();  // one tree at a time
        machine = parseMachine(source.machineText());
        if (!machine) return std::nullopt;
      }
    }
    auto window = windowOf(*machine, *name, root, identifier);
    if (window) window->machineFolder = root;
    return window;
  } catch (const json::exception&) {
    return std::nullopt;  // a field of the wrong type: not a machine we can trust
  }
}

bool DeviceNodes::hostDeviceAttached() const {
  auto machine = parseMachine(readMachineText(Paths::macsimRoot()));
  if (!machine) return false;
  for (const json& disk : listOf(*machine, "disks")) {
    // The order of the tests matters: operator[] on a const object needs the key to exist, and
    // get<std::string>() throws on another type, with no try block here to catch it.
    if (disk.is_object() && disk.contains("device") && disk["device"].is_string() &&
        !disk["device"].get<std::string>().empty()) {
      return true;
    }
  }
  return false;
}

DeviceNodes& DeviceNodes::shared() {
  static DeviceNodes nodes;
  return nodes;
}

}  // namespace vc
