// The other tools, the call log and injected faults.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>

#include "Helpers.h"

using macsimtest::plistOf;
using vctest::MacsimMachine;
using vctest::writeFile;

namespace {

// Runs the simulated system tools and compares their text, exit status and effect on the machine's
// JSON. Tests steer the tools through the machine: they write changed JSON back, or register a
// fault, and the next call has to act on it. So the order is always to change the machine first
// and run the tool after. What was called is read back from the call log, which also marks the
// answers that came from a fault.
class OtherTools : public ::testing::Test {
 protected:
  MacsimMachine m;
};

// Splits at runs of blanks, so the padding of df's columns does not matter. A mount point with a
// space, such as "Volumes/Photos 2024", becomes two words.
std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

TEST_F(OtherTools, DfListsMountedVolumesIn512ByteBlocks) {
  auto r = m.run("df", {"-l"});
  ASSERT_TRUE(r.ok());
  std::istringstream lines(r.out);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(words(line)[1], "512-blocks");
  bool sawStick = false;
  while (std::getline(lines, line)) {
    auto w = words(line);
    // Guards w[8], the start of the mount point. It is a minimum because a mount point with spaces
    // adds words.
    ASSERT_GE(w.size(), 9u) << line;
    if (w[0] != "/dev/disk3s1") continue;
    sawStick = true;
    vc::PlistValue info = plistOf(m.run("diskutil", {"info", "-plist", "disk3s1"}));
    // df counts blocks and diskutil bytes: 2048 blocks have to match 1048576 bytes.
    EXPECT_EQ(std::stoll(w[1]) * 512, info.integer("TotalSize"));
    EXPECT_EQ(std::stoll(w[3]) * 512, info.integer("FreeSpace"));
    EXPECT_EQ(w[8], m.path("Volumes/STICK"));
  }
  // Without this the test would pass with no row for the stick, since the comparisons in the loop
  // would never run.
  EXPECT_TRUE(sawStick);
}

TEST_F(OtherTools, SystemAnswers) {
  EXPECT_EQ(m.run("bless", {"--info", "--getBoot"}).out, "/dev/disk1s1\n");
  EXPECT_EQ(m.run("sw_vers", {"-productName"}).out, "macOS\n");
  EXPECT_NE(m.run("csrutil", {"status"}).out.find("enabled"), std::string::npos);
  // A find result of 0 means that the output starts with "Intel"; the rest of the brand string is
  // left open.
  EXPECT_EQ(m.run("sysctl", {"-n", "machdep.cpu.brand_string"}).out.find("Intel"), 0u);
  // 16 GiB in bytes. With -n the value stands alone; the next call, without it, gets the key in
  // front.
  EXPECT_EQ(m.run("sysctl", {"-n", "hw.memsize"}).out, "17179869184\n");
  EXPECT_EQ(m.run("sysctl", {"hw.model"}).out, "hw.model: MacBookPro16,1\n");
  EXPECT_NE(m.run("ioreg", {"-l"}).out.find("\"board-id\" = <\"Mac-"), std::string::npos);
  EXPECT_NE(m.run("system_profiler", {"SPHardwareDataType"}).out.find("Model Name: MacBook Pro"), std::string::npos);
  EXPECT_NE(m.run("system_profiler", {"SPDisplaysDataType"}).out.find("Chipset Model: "), std::string::npos);

  vc::PlistValue bridge = plistOf(m.run("system_profiler", {"-xml", "SPiBridgeDataType"}));
  EXPECT_NE(bridge.array()[0].array("_items")[0].string("ibridge_model_name")->find("T2"), std::string::npos);

  // This is a copy: the edits below reach the tools only through writeMachine.
  nlohmann::json machine = m.machine();
  machine["system"]["appleSilicon"] = true;
  machine["system"]["kextsAllowed"] = true;
  machine["system"]["loadedKexts"] = {"com.binaryfruit.driver.SATSMARTDriver"};
  m.writeMachine(machine);
  EXPECT_NE(m.run("bputil", {"-d", "-v", "X", "-u", "me"}).out.find("(smb2): 1"), std::string::npos);
  EXPECT_NE(m.run("kextstat", {}).out.find("com.binaryfruit.driver.SATSMARTDriver"), std::string::npos);
}

// MACSIM_SLOW_TOOLS holds every answer back that long. A value it does not
// take leaves the tool at its own pace: each of those, misread, would wait
// past the run's time limit.
TEST_F(OtherTools, SlowToolsAnswerAfterTheGivenTimeOnlyForAValidNumber) {
  // Goes to the process runner directly so that the variable is set for this one call and does not
  // leak into other tests.
  auto run = [](const std::string& value) {
    vc::ProcessSpec spec;
    spec.program = MacsimMachine::toolsFolder() + "/sw_vers";
    spec.args = {"-productName"};
    spec.extraEnv = {"MACSIM_SLOW_TOOLS=" + value};
    spec.timeout = std::chrono::seconds(20);
    return vc::ProcessRunner::shared().run(spec);
  };
  const auto start = std::chrono::steady_clock::now();
  const vc::ProcessResult slow = run("0.3");
  // Only a lower bound, because starting the process adds time of its own on a busy host.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  EXPECT_EQ(slow.out, "macOS\n");
  // "30s" read up to its letter would wait 30 seconds, beyond the 20 second limit. "601" is a
  // well-formed number, so it has to be turned down for its size.
  for (const char* ignored : {"30s", "-30", "601", "1e9", "nan", "", "thirty"}) {
    const vc::ProcessResult r = run(ignored);
    EXPECT_FALSE(r.timedOut) << ignored;
    EXPECT_EQ(r.out, "macOS\n") << ignored;
  }
}

TEST_F(OtherTools, StorageProfileNamesTheDrivesLikeTheDiskTool) {
  vc::PlistValue report = plistOf(m.run("system_profiler", {"SPStorageDataType", "-xml"}));
  // The two tools must use the same name for the drive, since the name is what links a volume in
  // this report to a disk in diskutil.
  std::string internalName = *plistOf(m.run("diskutil", {"info", "-plist", "disk0"})).string("IORegistryEntryName");
  bool found = false;
  for (const auto& item : report.array()[0].array("_items")) {
    // The search goes on after a match, as several volumes can sit on one drive, and every one of
    // them has to say "ssd".
    const auto& drive = *item.find("physical_drive");
    if (*drive.string("device_name") == internalName) {
      found = true;
      EXPECT_EQ(*drive.string("medium_type"), "ssd");
    }
  }
  EXPECT_TRUE(found);
}

TEST_F(OtherTools, PowerToolsOnlyRecordAndEveryCallIsLogged) {
  // The count of five below is exact, so anything logged earlier has to go first.
  m.clearCalls();
  EXPECT_TRUE(m.run("shutdown", {"-h", "now"}).ok());
  EXPECT_TRUE(m.run("reboot", {}).ok());
  EXPECT_TRUE(m.run("pmset", {"-b", "sleep", "0"}).ok());
  EXPECT_TRUE(m.run("kextunload", {"/Library/Extensions/SATSMARTDriver.kext"}).ok());
  // A failed call is logged as well, with its exit status: this is calls[4].
  EXPECT_NE(m.run("diskutil", {"info", "-plist", "disk9"}).exitStatus, 0);
  auto calls = m.calls();
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0]["tool"], "shutdown");
  EXPECT_EQ(calls[0]["argv"], nlohmann::json({"-h", "now"}));
  EXPECT_EQ(calls[2]["argv"], nlohmann::json({"-b", "sleep", "0"}));
  EXPECT_EQ(calls[4]["exit"], 1);
}

// kextload loads only what the user allowed in Privacy & Security; opening
// that pane of the system settings stands for the click on "Allow".
TEST_F(OtherTools, AnExtensionLoadsOnlyOnceAllowedInPrivacyAndSecurity) {
  const std::string id = "com.binaryfruit.driver.SATSMARTDriver";
  const std::string kext = m.path("Library/Extensions/SATSMARTDriver.kext");
  std::filesystem::create_directories(kext + "/Contents");
  std::filesystem::create_directories(m.path("Library/Extensions/Empty.kext"));
  writeFile(kext + "/Contents/Info.plist",
            "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>" + id +
                "</string></dict></plist>");
  const std::string before = m.machine()["system"].dump();
  // Four ways to be no loadable extension: a bundle without Info.plist, a folder that is not a
  // bundle, a path that leaves the bundle, and nothing at all. In the third, the three ".." climb
  // from the bundle to the machine's root, where machine.json does exist, so testing for existence
  // is not enough.
  for (const std::string& refused : {m.path("Library/Extensions/Empty.kext"), std::string("/etc"),
                                     m.path("Library/Extensions/SATSMARTDriver.kext/../../../machine.json"),
                                     std::string("/Library/Extensions/Missing.kext")})
    EXPECT_EQ(m.run("kextload", {refused}).exitStatus, 71) << refused;
  EXPECT_EQ(m.machine()["system"].dump(), before);

  // Status 27, unlike 71, means a proper extension that waits for the user. The refused call
  // itself puts the identifier on the waiting list.
  const vc::ProcessResult held = m.run("kextload", {"/Library/Extensions/SATSMARTDriver.kext"});
  EXPECT_EQ(held.exitStatus, 27);
  EXPECT_NE(held.err.find("Privacy & Security"), std::string::npos);
  EXPECT_EQ(m.machine()["system"]["kextsAwaitingApproval"], nlohmann::json::array({id}));
  EXPECT_EQ(m.run("kextstat", {}).out.find(id), std::string::npos);

  // Another pane, another address: nothing is allowed.
  EXPECT_TRUE(m.runUnlinked("open", {"x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles"}).ok());
  EXPECT_EQ(m.runUnlinked("open", {"https://example.com/"}).exitStatus, 1);
  // "Privacy_AllFiles" begins with the right pane's name, so matching only the start of the
  // address would have allowed the extension. This second refusal must not list the identifier
  // twice either.
  EXPECT_EQ(m.run("kextload", {kext}).exitStatus, 27);
  EXPECT_EQ(m.machine()["system"]["kextsAwaitingApproval"], nlohmann::json::array({id}));

  const vc::ProcessResult allowed =
      m.runUnlinked("open", {"x-apple.systempreferences:com.apple.preference.security?Privacy"});
  EXPECT_TRUE(allowed.ok());
  EXPECT_NE(allowed.out.find(id), std::string::npos);
  EXPECT_TRUE(m.run("kextload", {kext}).ok());  // its path on this host serves as well
  EXPECT_TRUE(m.run("kextload", {"/Library/Extensions/SATSMARTDriver.kext"}).ok());
  const nlohmann::json system = m.machine()["system"];
  // Two successful loads, by either path, leave one entry.
  EXPECT_EQ(system["loadedKexts"], nlohmann::json::array({id}));
  EXPECT_TRUE(system["kextsAwaitingApproval"].empty());
  EXPECT_NE(m.run("kextstat", {}).out.find(id), std::string::npos);

  // Apple silicon whose boot policy allows no extension loads none.
  nlohmann::json machine = m.machine();
  // The approval given above is not touched by this edit, so the status 1 below comes from the
  // boot policy. The loaded list is emptied to show that nothing gets added.
  machine["system"]["appleSilicon"] = true;
  machine["system"]["kextsAllowed"] = false;
  machine["system"]["loadedKexts"] = nlohmann::json::array();
  m.writeMachine(machine);
  EXPECT_EQ(m.run("kextload", {kext}).exitStatus, 1);
  EXPECT_TRUE(m.machine()["system"]["loadedKexts"].empty());
}

TEST_F(OtherTools, InjectedFaultsAnswerInsteadOfTheTool) {
  // The pattern names only the first argument, yet it catches the longer call below. The last
  // number limits the fault to one use.
  m.injectFault("diskutil", {"eraseVolume"}, 5, "Error: -69888: Couldn't unmount disk\n", "", 1);
  std::string before = m.machine()["disks"].dump();
  auto r = m.run("diskutil", {"eraseVolume", "ExFAT", "X", "disk2s2"});
  EXPECT_EQ(r.exitStatus, 5);
  EXPECT_EQ(r.out, "Error: -69888: Couldn't unmount disk\n");
  EXPECT_EQ(m.machine()["disks"].dump(), before);
  // An entry without the key reads as false, so a call that was not faulted fails this check
  // instead of throwing.
  EXPECT_TRUE(m.calls().back().value("fault", false));
  // Used up: the next call is the tool's own.
  EXPECT_TRUE(m.run("diskutil", {"eraseVolume", "ExFAT", "X", "disk2s2"}).ok());

  // "*" takes any argument in that place, and with no count given the fault answers both calls.
  // Status 0 with unreadable output imitates a tool that claims success.
  m.injectFault("diskutil", {"info", "-plist", "*"}, 0, "not a property list");
  EXPECT_EQ(m.run("diskutil", {"info", "-plist", "disk0"}).out, "not a property list");
  EXPECT_EQ(m.run("diskutil", {"info", "-plist", "disk1"}).out, "not a property list");
}

}  // namespace
