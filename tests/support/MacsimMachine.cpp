/*
 * Builds a throwaway simulated machine on disk, points the process environment at it, and lets a
 * test run tools on it, edit its records and change volume bytes directly. Construction sets the
 * variables first and then fills root_, by copying a cached demo template or by running macsim
 * init. Tool runs go through runProgram, while the volume helpers use window() to turn a device
 * path into a backing file, offset and length and then work on that range. Edits to machine.json
 * load the whole document with machine(), change it in memory and hand it to writeMachine().
 */
#include "support/MacsimMachine.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Platform/Dispatch.h"
#include "Platform/MainThreadWatch.h"

namespace vctest {
namespace {

namespace fs = std::filesystem;

std::string macsimBinary() { return std::string(VC_BIN_DIR) + "/macsim"; }

vc::ProcessResult runProgram(const std::string& program, const std::vector<std::string>& args,
                             std::optional<std::string> stdinData = std::nullopt) {
  vc::ProcessSpec spec;
  spec.program = program;
  spec.args = args;
  spec.stdinData = std::move(stdinData);
  spec.timeout = std::chrono::minutes(5);
  // The test's own preparation, not the screen's work.
  vc::MainThreadWatch::Allowance preparing;
  return vc::ProcessRunner::shared().run(spec);
}

// The template is rebuilt whenever the macsim binary or the BitLocker stick
// it copies changes: the build encrypts the stick again (with new keys, the
// recovery password beside it) whenever its maker is linked again.
std::string binaryKey() {
  std::string key;
  for (const std::string& file : {macsimBinary(), std::string(VC_BIN_DIR) + "/../macsim-data/bitlocker-stick.img"}) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return {};
    // Each file adds its size and modification time, such as "1024:1700000000.5;" for 1024 bytes.
    // The nanoseconds are not padded, which does no harm because keys are only compared for
    // equality.
    key += std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec) + ";";
  }
  return key;
}

std::string readText(const std::string& path) {
  // A file that cannot be opened reads as an empty string, so calls() returns no entries when
  // there is no log yet.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Builds (once per macsim binary, under a lock shared by concurrent test
// processes) the demo machine that every demo MacsimMachine copies.
std::string demoTemplate() {
  std::string base = std::string(VC_BIN_DIR) + "/../macsim-demo-template";
  std::string key = binaryKey();
  // Close-on-exec keeps the descriptor out of the programs run below; an inherited copy would go
  // on holding the lock after this process closed its own.
  int lockFd = ::open((base + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lockFd >= 0) ::flock(lockFd, LOCK_EX);
  // Compared only after the lock is taken: a process that waited while another built the template
  // finds the matching key and skips the build.
  if (readText(base + "/.template-key") != key) {
    std::error_code ec;
    fs::remove_all(base, ec);
    fs::remove_all(base + ".new", ec);
    auto made = runProgram(macsimBinary(), {"init", "--demo", "--root", base + ".new"});
    if (made.ok()) {
      // The key is written before the rename, so the final name never shows a half-built template.
      // An interrupted build leaves only the ".new" folder, which the next build removes first.
      std::ofstream(base + ".new/.template-key") << key;
      fs::rename(base + ".new", base, ec);
    } else {
      ADD_FAILURE() << "macsim init --demo failed: " << made.err << made.out;
    }
  }
  if (lockFd >= 0) ::close(lockFd);
  return base;
}

// A tool run left going on the process's pool (a closed screen's query, of
// this test or an earlier one of the same process) copies the environment
// while the machine changes it, and adding a variable moves it: the run ends
// first. The bound only stops a hang.
void waitForThePool() { vc::Dispatch::global().waitUntilIdle(std::chrono::seconds(120)); }

}  // namespace

std::string MacsimMachine::toolsFolder() { return VC_MACSIM_BIN_DIR; }

MacsimMachine::MacsimMachine(Kind kind) {
  waitForThePool();
  // Only the name is set here and the folder is not created: cp would put the template inside an
  // existing folder instead of giving the copy this name.
  root_ = dir_ / "machine";
  std::string home = dir_ / "home";
  fs::create_directories(home);
  setEnv("MACSIM_ROOT", root_);
  setEnv("VOLCRAFT_TOOLS_DIR", VC_MACSIM_BIN_DIR);
  setEnv("VOLCRAFT_HOME", home);
  setEnv("XDG_CONFIG_HOME", home + "/.config");
  setEnv("XDG_DATA_HOME", home + "/.local/share");
  setEnv("XDG_STATE_HOME", home + "/.local/state");
  setEnv("XDG_DOWNLOAD_DIR", home + "/Downloads");
  // Root keeps its own records and the NFS app's logs in a folder of the test's.
  if (::geteuid() == 0) {
    const std::string state = dir_ / "root-state";
    ::mkdir(state.c_str(), 0700);
    setEnv("VOLCRAFT_ROOT_STATE", state);
  }
  if (kind == Kind::Demo) {
    copyDemoTemplate();
  } else {
    auto made = macsim({"init"});
    EXPECT_TRUE(made.ok()) << made.err;
  }
}

MacsimMachine::~MacsimMachine() {
  waitForThePool();
  // Undone newest first, so a variable set twice ends at its earliest value: unset, then "a", then
  // "b" saves nothing and "a", and the loop sets "a" and then unsets it.
  for (auto it = savedEnv_.rbegin(); it != savedEnv_.rend(); ++it) {
    if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
    else ::unsetenv(it->first.c_str());
  }
}

void MacsimMachine::setEnv(const char* name, const std::string& value) {
  const char* old = std::getenv(name);
  // The old value is copied before setenv, which may invalidate the pointer from getenv. An empty
  // optional means the variable was not set, which is kept apart from one set to an empty text.
  savedEnv_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
  ::setenv(name, value.c_str(), 1);
}

// A separate void function because ASSERT_TRUE returns from the function it stands in, which a
// constructor does not allow. A failed copy ends this function before any record is touched.
void MacsimMachine::copyDemoTemplate() {
  std::string from = demoTemplate();
  // Zero runs become holes and blocks are shared where the file system can do so, which keeps
  // copying large disk images cheap.
  auto copied = runProgram("cp", {"-a", "--sparse=always", "--reflink=auto", from, root_});
  ASSERT_TRUE(copied.ok()) << copied.err;
  // The copies hold the same bytes: give their records the copies' stamps so
  // the first tool call does not probe every disk again.
  nlohmann::json m = machine();
  for (auto& disk : m["disks"]) {
    struct stat st {};
    if (::stat(path(disk.value("image", std::string())).c_str(), &st) != 0) continue;
    // cp -a carries over the modification time but not the inode or the change time, so the
    // template's stamps would not fit the copies. Times are total nanoseconds: 2 s and 5 ns give
    // 2000000005.
    disk["stamp"] = {{"size", st.st_size},
                     {"mtimeNs", int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec},
                     {"ctimeNs", int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec},
                     {"inode", st.st_ino}};
  }
  writeMachine(m);
}

vc::ProcessResult MacsimMachine::run(const std::string& tool, const std::vector<std::string>& args,
                                     std::optional<std::string> stdinData) const {
  return runProgram(toolsFolder() + "/" + tool, args, std::move(stdinData));
}

vc::ProcessResult MacsimMachine::macsim(const std::vector<std::string>& args) const {
  std::vector<std::string> all = args;
  all.insert(all.end(), {"--root", root_});
  return runProgram(macsimBinary(), all);
}

vc::ProcessResult MacsimMachine::runUnlinked(const std::string& tool, const std::vector<std::string>& args) const {
  // The tool's name comes first, and no --root is added as in macsim(), which leaves MACSIM_ROOT
  // to name the machine.
  std::vector<std::string> all = {tool};
  all.insert(all.end(), args.begin(), args.end());
  return runProgram(macsimBinary(), all);
}

std::string MacsimMachine::diskNamed(const std::string& mediaName) const {
  const nlohmann::json m = machine();
  for (const auto& disk : m["disks"]) {
    // The first match in stored order wins. A disk without a media name is treated as having an
    // empty one.
    if (disk.value("mediaName", std::string()) == mediaName) return disk.value("id", std::string());
  }
  return {};
}

std::string MacsimMachine::makeImage(const std::string& name, uint64_t bytes) const {
  fs::create_directories(path("images"));
  std::string file = path("images/" + name);
  // The unnamed stream creates the file, or empties an old one of that name, and closes at once.
  // The resize then extends it with a hole that reads as zeros, so no earlier content survives.
  std::ofstream(file, std::ios::binary | std::ios::trunc);
  fs::resize_file(file, bytes);
  return file;
}

std::string MacsimMachine::attach(const std::string& image, bool external, const std::string& name) const {
  std::vector<std::string> args = {"attach", image};
  if (external) args.push_back("--external");
  if (!name.empty()) args.insert(args.end(), {"--name", name});
  auto result = macsim(args);
  EXPECT_TRUE(result.ok()) << result.err;
  std::string out = result.out;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  // Turns "/dev/disk4" into "disk4", once the trailing newlines are gone. Searching backwards from
  // position 0 tests the prefix only; other output gives an empty string.
  return out.rfind("/dev/", 0) == 0 ? out.substr(5) : std::string();
}

nlohmann::json MacsimMachine::machine() const {
  // Parsing without exceptions: a missing or malformed file gives a discarded value instead of a
  // throw.
  return nlohmann::json::parse(readText(path("machine.json")), nullptr, false);
}

void MacsimMachine::writeMachine(const nlohmann::json& machine) const {
  // Under the machine's lock, as macsim's own edits: a tool that loaded the
  // machine before this write cannot save its older copy over it.
  const int lockFd = ::open(path(".machine.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lockFd >= 0) ::flock(lockFd, LOCK_EX);
  // Closing the descriptor releases the lock, and doing it in a destructor covers the exits by
  // exception too, such as a failing rename.
  struct Unlock {
    int fd;
    ~Unlock() {
      if (fd >= 0) ::close(fd);
    }
  } unlock{lockFd};
  std::string tmp = path("machine.json.test");
  // As macsim writes it, so its first save of an unchanged machine changes nothing.
  std::ofstream(tmp, std::ios::binary | std::ios::trunc) << machine.dump(2) << '\n';
  // The stream above was a temporary, so its bytes are written out and the file closed by now. The
  // rename then swaps the file in one step, and a reader sees either the old document or the new
  // one.
  fs::rename(tmp, path("machine.json"));
}

std::vector<nlohmann::json> MacsimMachine::calls() const {
  std::vector<nlohmann::json> out;
  std::istringstream lines(readText(path("calls.jsonl")));
  std::string line;
  while (std::getline(lines, line)) {
    auto entry = nlohmann::json::parse(line, nullptr, false);
    // A line that is not complete JSON is skipped, so one bad entry does not lose the others.
    if (!entry.is_discarded()) out.push_back(entry);
  }
  return out;
}

void MacsimMachine::clearCalls() const {
  std::error_code ec;
  // The error code is ignored: clearing a log that does not exist is no failure.
  fs::remove(path("calls.jsonl"), ec);
}

void MacsimMachine::injectFault(const std::string& tool, const std::vector<std::string>& args, int exitStatus,
                                const std::string& out, const std::string& err, int times) const {
  nlohmann::json m = machine();
  // A machine without "faults" yields null here, which push_back turns into an array; a new fault
  // goes behind those already stored.
  m["faults"].push_back({{"tool", tool}, {"args", args}, {"exitStatus", exitStatus}, {"out", out}, {"err", err},
                         {"remaining", times}});
  writeMachine(m);
}

std::optional<vc::DeviceWindow> MacsimMachine::window(const std::string& devicePath) const {
  return vc::DeviceNodes::shared().resolve(devicePath);
}

bool MacsimMachine::markFat32Dirty(const std::string& devicePath) const {
  const auto w = window(devicePath);
  if (!w) return false;
  std::fstream io(w->backingPath, std::ios::binary | std::ios::in | std::ios::out);
  char state = 0;
  io.seekg(static_cast<std::streamoff>(w->offset + 0x41));
  if (!io.read(&state, 1)) return false;
  // Only bit 0 changes: a state of 2 becomes 3, and a volume already marked keeps its value.
  state = static_cast<char>(state | 1);
  // The read moved the position one byte on, and a file stream needs a seek between reading and
  // writing.
  io.seekp(static_cast<std::streamoff>(w->offset + 0x41));
  return bool(io.write(&state, 1).flush());
}

bool MacsimMachine::freeFat32Chain(const std::string& devicePath, const std::string& name) const {
  const auto w = window(devicePath);
  if (!w) return false;
  vc::ProcessSpec spec;
  spec.program = "mshowfat";
  // mtools takes "file@@offset" as a volume that starts at that byte of the file, so the partition
  // need not be copied out.
  spec.args = {"-i", w->backingPath + "@@" + std::to_string(w->offset), "::/" + name};
  spec.extraEnv = {"MTOOLS_SKIP_CHECK=1"};
  vc::MainThreadWatch::Allowance reading;
  const std::string shown = vc::ProcessRunner::shared().run(spec).out;
  std::vector<uint32_t> chain;
  // Collects the cluster ranges between angle brackets: "<5-8> <12>" gives 5, 6, 7, 8 and 12. A
  // dash found only behind the closing bracket belongs to a later range, so the current one is a
  // single cluster.
  for (size_t at = shown.find('<'); at != std::string::npos; at = shown.find('<', at + 1)) {
    const size_t end = shown.find('>', at), dash = shown.find('-', at);
    const uint32_t first = static_cast<uint32_t>(std::stoul(shown.substr(at + 1)));
    const uint32_t last = dash < end ? static_cast<uint32_t>(std::stoul(shown.substr(dash + 1))) : first;
    for (uint32_t c = first; c <= last; ++c) chain.push_back(c);
  }
  std::fstream io(w->backingPath, std::ios::binary | std::ios::in | std::ios::out);
  unsigned char boot[512] = {};
  io.seekg(static_cast<std::streamoff>(w->offset));
  if (chain.empty() || !io.read(reinterpret_cast<char*>(boot), sizeof boot)) return false;
  const uint64_t sector = boot[11] | boot[12] << 8, reserved = boot[14] | boot[15] << 8, fats = boot[16];
  // The top byte is widened before its shift, since 128 or more shifted by 24 does not fit an int.
  const uint64_t fatSectors = boot[36] | boot[37] << 8 | boot[38] << 16 | uint64_t{boot[39]} << 24;
  const char zero[4] = {};
  for (uint64_t f = 0; f < fats; ++f) {
    for (uint32_t c : chain) {
      // FAT32 entries are four bytes each, and zero means free. With 512-byte sectors, 32 reserved
      // and 1000 per FAT, cluster 5 in the second FAT is at (32 + 1000) * 512 + 20 = 528404 from
      // the volume's start.
      io.seekp(static_cast<std::streamoff>(w->offset + (reserved + f * fatSectors) * sector + uint64_t{c} * 4));
      if (!io.write(zero, sizeof zero)) return false;
    }
  }
  return bool(io.flush());
}

namespace {

// `length` bytes at `from` of one file copied to `to` of another.
bool copyBytes(const std::string& in, uint64_t from, const std::string& out, uint64_t to, uint64_t length) {
  std::ifstream src(in, std::ios::binary);
  // Opened for reading as well, so the destination is not truncated and the bytes outside the
  // range stay. It must already exist.
  std::fstream dst(out, std::ios::binary | std::ios::in | std::ios::out);
  src.seekg(static_cast<std::streamoff>(from));
  dst.seekp(static_cast<std::streamoff>(to));
  std::vector<char> chunk(4 << 20);
  for (uint64_t done = 0; done < length;) {
    // The last chunk is cut to what remains: 10 MiB goes as 4, 4 and 2. A source that ends early
    // fails the read and the copy returns false.
    const auto n = static_cast<std::streamsize>(std::min<uint64_t>(chunk.size(), length - done));
    if (!src.read(chunk.data(), n) || !dst.write(chunk.data(), n)) return false;
    done += static_cast<uint64_t>(n);
  }
  return bool(dst.flush());
}

}  // namespace

bool MacsimMachine::putNtfsHiberfile(const std::string& devicePath, const std::string& signature) const {
  const auto w = window(devicePath);
  // The size limit also keeps the padding below from wrapping round: a 4-byte signature gets 65532
  // zero bytes, one of 65536 gets none.
  if (!w || signature.size() > 65536) return false;
  const std::string volume = path("hiberfil-volume.img"), file = path("hiberfil.sys");
  std::ofstream(volume, std::ios::binary).close();
  fs::resize_file(volume, w->length);
  std::ofstream(file, std::ios::binary) << signature << std::string(65536 - signature.size(), '\0');
  vc::ProcessSpec spec;
  spec.program = "ntfscp";
  spec.args = {"-q", volume, file, "hiberfil.sys"};
  vc::MainThreadWatch::Allowance writing;
  // The order matters: copy the volume out, add the file, copy it back. A failure in the first two
  // steps stops the chain before the disk image is written.
  const bool ok = copyBytes(w->backingPath, w->offset, volume, 0, w->length) &&
                  vc::ProcessRunner::shared().run(spec).ok() &&
                  copyBytes(volume, 0, w->backingPath, w->offset, w->length);
  fs::remove(volume);
  fs::remove(file);
  return ok;
}

std::map<std::string, std::string> MacsimMachine::probe(const std::string& identifier) const {
  std::map<std::string, std::string> out;
  const auto w = window("/dev/" + identifier);
  if (!w) return out;
  vc::ProcessSpec spec;
  spec.program = "blkid";
  // The offset and size confine the probe to this volume, so signatures elsewhere in the disk
  // image do not count.
  spec.args = {"-p", "-o", "export", "-O", std::to_string(w->offset), "-S", std::to_string(w->length), w->backingPath};
  vc::MainThreadWatch::Allowance checking;
  std::istringstream lines(vc::ProcessRunner::shared().run(spec).out);
  for (std::string line; std::getline(lines, line);) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string value;  // blkid escapes blanks and quotes with a backslash
    for (size_t i = eq + 1; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) ++i;
      value += line[i];
    }
    out[line.substr(0, eq)] = value;
  }
  return out;
}

}  // namespace vctest
