// A diskutil killed (SIGKILL) while it partitions: its host tool dies with
// it, its scratch file goes at the next start, and the next call shows
// records that agree with the bytes and the mount folders.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Helpers.h"

using vctest::MacsimMachine;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The first of `names` that exists.
std::string firstExisting(std::initializer_list<const char*> names) {
  for (const char* n : names) {
    if (fs::exists(n)) return n;
  }
  return {};
}

bool runningNow(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

pid_t readPid(const std::string& file) {
  std::ifstream in(file);
  long pid = 0;
  in >> pid;
  return static_cast<pid_t>(pid);
}

class KilledCall : public ::testing::Test {
 protected:
  MacsimMachine m;
  vctest::TempDir fake;

  // `tool` in a folder of stand-ins: with an argument `trigger` it notes its pid
  // and its parent's, then hangs; otherwise it is the real tool.
  void hangIn(const std::string& tool, const std::string& real, const std::string& trigger) {
    std::string script = fake / tool;
    std::ofstream(script) << "#!/bin/sh\n"
                          << "case \" $* \" in *\" " << trigger << " \"*)\n"
                          << "  echo $PPID > '" << (fake / "parent.pid") << "'\n"
                          << "  echo $$ > '" << (fake / "tool.pid") << "'\n"
                          << "  exec sleep 60;;\n"
                          << "esac\n"
                          << "exec '" << real << "' \"$@\"\n";
    fs::permissions(script, fs::perms::owner_all);
  }

  // Starts diskutil with `args`, waits until the hanging tool runs, kills
  // diskutil, and returns the tool's pid once diskutil has been reaped.
  pid_t killWhileHanging(const std::vector<std::string>& args) {
    vc::ProcessSpec spec;
    spec.program = MacsimMachine::toolsFolder() + "/diskutil";
    spec.args = args;
    spec.extraEnv = {"MACSIM_HOST_TOOLS_DIR=" + fake.path()};
    spec.timeout = std::chrono::minutes(2);
    vc::ProcessResult result;
    std::thread call([&] { result = vc::ProcessRunner::shared().run(spec); });
    bool hanging = waitFor([&] { return fs::exists(fake / "tool.pid") && readPid(fake / "tool.pid") > 0; }, 20s);
    if (hanging) ::kill(readPid(fake / "parent.pid"), SIGKILL);
    call.join();
    EXPECT_TRUE(hanging) << "the tool never ran: " << result.out << result.err;
    EXPECT_EQ(result.termSignal, SIGKILL) << result.out << result.err;
    return hanging ? readPid(fake / "tool.pid") : 0;
  }

  std::vector<fs::path> scratchFiles() {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(m.path(".scratch"), ec)) out.push_back(e.path());
    return out;
  }
};

TEST_F(KilledCall, WhileMakingAFileSystem) {
  std::string real = firstExisting({"/usr/sbin/mkfs.exfat", "/sbin/mkfs.exfat"});
  ASSERT_FALSE(real.empty());
  hangIn("mkfs.exfat", real, "--");
  std::string before = m.machine().dump();
  pid_t tool = killWhileHanging({"partitionDisk", "disk2", "GPT", "ExFAT", "NEW", "R"});
  ASSERT_GT(tool, 0);
  EXPECT_TRUE(waitFor([&] { return !runningNow(tool); }, 5s)) << "mkfs outlived the diskutil that started it";
  ::kill(tool, SIGKILL);
  EXPECT_FALSE(scratchFiles().empty());  // left by the killed call
  ASSERT_TRUE(m.run("diskutil", {"list"}).ok());
  EXPECT_TRUE(scratchFiles().empty());
  // Nothing had been written yet: the machine is as it was.
  EXPECT_EQ(m.machine().dump(), before);
}

TEST_F(KilledCall, WhileWritingThePartitionMap) {
  std::string real = firstExisting({"/usr/sbin/sfdisk", "/sbin/sfdisk"});
  ASSERT_FALSE(real.empty());
  hangIn("sfdisk", real, "--wipe");
  pid_t tool = killWhileHanging({"partitionDisk", "disk2", "GPT", "ExFAT", "NEW", "R"});
  ASSERT_GT(tool, 0);
  EXPECT_TRUE(waitFor([&] { return !runningNow(tool); }, 5s)) << "sfdisk outlived the diskutil that started it";
  ::kill(tool, SIGKILL);
  // The next call probes the disk again; every volume it calls mounted has its folder.
  vc::PlistValue list = macsimtest::plistOf(m.run("diskutil", {"list", "-plist", "disk2"}));
  ASSERT_EQ(list.array("AllDisksAndPartitions").size(), 1u);
  for (const char* id : {"disk2s2", "disk2s3", "disk2s4"}) {
    vc::PlistValue info = macsimtest::plistOf(m.run("diskutil", {"info", "-plist", id}));
    std::string point = info.string("MountPoint").value_or("");
    EXPECT_TRUE(point.empty() || fs::is_directory(point)) << id << " says mounted at a missing " << point;
  }
  const auto machine = m.machine();  // the disks are read from this copy, which outlives the loop
  for (const auto& d : machine["disks"]) EXPECT_NE(d["stamp"]["inode"], 0) << d["id"];
  // The old map is whole (sfdisk never wrote), and the volumes mount again.
  EXPECT_TRUE(m.run("diskutil", {"mountDisk", "disk2"}).ok());
  vc::PlistValue info = macsimtest::plistOf(m.run("diskutil", {"info", "-plist", "disk2s3"}));
  EXPECT_EQ(*info.string("VolumeName"), "Photos 2024");
  EXPECT_TRUE(fs::is_directory(info.string("MountPoint").value_or("")));
}

}  // namespace
