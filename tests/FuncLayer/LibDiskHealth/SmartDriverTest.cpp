// The SAT SMART driver set-up and the system checks around it, on macsim.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FuncLayer/LibDiskHealth/DiskHealthCore.h"
#include "FuncLayer/LibDiskHealth/SmartDriverSetup.h"
#include "FuncLayer/LibDiskHealth/SmartSystemChecks.h"
#include "FuncLayer/MacsimHelpers.h"
#include "Platform/Paths.h"
#include "Platform/SystemTools.h"
#include "support/MacsimMachine.h"
#include "support/TempDir.h"

namespace {

// lstat does not follow links, so a symbolic link counts as present even when its target is gone.
bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Records every administrator run and runs it as given, with this user's
// rights, as the launcher does on a machine of image files (no prompt).
class TestLauncher : public vc::PrivilegedLauncher {
 public:
  vc::ProcessResult run(const vc::ProcessSpec& spec) override {
    calls.push_back(spec);
    return vc::ProcessRunner::shared().run(spec);
  }
  std::vector<vc::ProcessSpec> calls;
};

// The property list of a bundle known by `identifier`, marked with `version`.
std::string infoPlist(const std::string& identifier, const std::string& version) {
  // Tests compare the installed file with this same text byte for byte, so the version in it shows
  // which driver folder was copied.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
         "<key>CFBundleIdentifier</key><string>" + identifier + "</string>"
         "<key>CFBundleVersion</key><string>" + version + "</string></dict></plist>\n";
}

// A bundle whose path a shell would read as commands.
std::string makeBundle(const vctest::TempDir& dir, const std::string& version) {
  // Inside a single-quoted shell command the first quote would end the string and touch would run,
  // leaving a file named PWNED. The install test looks for that file.
  const std::string bundle = dir / "Volcraft '; touch PWNED; '.app";
  const std::string folder = bundle + "/Contents/DiskHealth/driver_os" + version;
  // These are EXPECT checks because a fatal ASSERT returns without a value and so cannot stand in
  // a function that returns a string.
  EXPECT_TRUE(vc::Paths::makeFolders(folder + "/SATSMARTDriver.kext/Contents"));
  EXPECT_TRUE(vc::Paths::makeFolders(folder + "/SATSMARTLib.plugin/Contents"));
  vctest::writeFile(folder + "/SATSMARTDriver.kext/Contents/Info.plist",
                    infoPlist(SmartDriverSetup::kDriverIdentifier, version));
  vctest::writeFile(folder + "/SATSMARTLib.plugin/Contents/Info.plist", infoPlist("plugin", version));
  return bundle;
}

const char* const kPrivacyPane = "x-apple.systempreferences:com.apple.preference.security?Privacy";

class SmartDriverOnMacsim : public ::testing::Test {
 protected:
  // Changes one key under system and writes the whole machine back, so the other settings stay as
  // they were. Tests also call it midway, to change the system under an object that already
  // exists.
  void setSystem(const std::string& key, const nlohmann::json& value) {
    nlohmann::json m = machine.machine();
    m["system"][key] = value;
    machine.writeMachine(m);
  }

  vctest::MacsimMachine machine;
  vctest::TempDir dir;
  // setup is given the address of launcher, so launcher must be declared first: members are
  // destroyed in reverse order, and the launcher then outlives its user.
  TestLauncher launcher;
  SmartDriverSetup setup{&launcher};
};

TEST_F(SmartDriverOnMacsim, InstallCopiesWithoutAShellAndAsksOnlyToLoad) {
  const std::string bundle = makeBundle(dir, "11.0");
  const std::string tool = bundle + "/Contents/DiskHealth/driver_os11.0/SATSMARTDriver.kext/Contents/tool";
  vctest::writeFile(tool, "#!/bin/sh\n");
  // Mode 06755 is 0755 plus the set-user-ID and set-group-ID bits; the installed copy is expected
  // to come out as plain 0755.
  ASSERT_EQ(::chmod(tool.c_str(), 06755), 0);
  setup.setBundlePath(bundle);
  // A copy left from before is replaced, not merged.
  ASSERT_TRUE(vc::Paths::makeFolders(setup.installedDriverPath() + "/Contents"));
  vctest::writeFile(setup.installedDriverPath() + "/Contents/stale", "old");
  ASSERT_TRUE(setup.installATASmartDriver());
  // The one administrator run is the load. Copying the two bundles adds no call, and the driver's
  // path arrives as a single argument.
  ASSERT_EQ(launcher.calls.size(), 1u);
  EXPECT_EQ(launcher.calls.front().args, std::vector<std::string>{setup.installedDriverPath()});
  EXPECT_EQ(vctest::readFile(setup.installedDriverPath() + "/Contents/Info.plist"),
            infoPlist(SmartDriverSetup::kDriverIdentifier, "11.0"));
  EXPECT_TRUE(exists(vc::Paths::extensionsFolder() + "/SATSMARTLib.plugin/Contents/Info.plist"));
  EXPECT_FALSE(exists(setup.installedDriverPath() + "/Contents/stale"));
  struct stat st {};
  ASSERT_EQ(::stat((setup.installedDriverPath() + "/Contents/tool").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u) << "no set-user-ID or set-group-ID bit is carried over";
  ASSERT_EQ(::stat((setup.installedDriverPath() + "/Contents/Info.plist").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  // A relative touch lands in the shell's working directory, so both the temporary folder and the
  // test's own directory are searched.
  EXPECT_FALSE(exists(dir / "PWNED"));
  EXPECT_FALSE(exists("PWNED"));
  EXPECT_EQ(vctest::callsOf(machine, "kextload"), std::vector<vctest::Argv>{{setup.installedDriverPath()}});
}

TEST_F(SmartDriverOnMacsim, OlderSystemsTakeTheOlderDriverAndAMissingOneFails) {
  setSystem("productVersion", "10.15.7");
  setup.setBundlePath(makeBundle(dir, "10.15"));
  ASSERT_TRUE(setup.installATASmartDriver());
  EXPECT_EQ(vctest::readFile(setup.installedDriverPath() + "/Contents/Info.plist"),
            infoPlist(SmartDriverSetup::kDriverIdentifier, "10.15"));

  setSystem("productVersion", "14.2");  // the bundle holds no driver_os11.0
  // The first install took driver_os10.15 for 10.15.7. Now 14.2 needs driver_os11.0, so the
  // install fails before a launcher run and the count stays at one.
  EXPECT_FALSE(setup.installATASmartDriver());
  EXPECT_EQ(launcher.calls.size(), 1u);
}

TEST_F(SmartDriverOnMacsim, LoadingAsksOnlyWhenInstalledAndNotRunning) {
  setup.loadATASmartDriver();
  EXPECT_TRUE(launcher.calls.empty()) << "nothing installed: nothing to load";
  EXPECT_FALSE(setup.checkATASmartDriverIsRunning());

  // An empty folder at the installed path is enough for the driver to count as installed when
  // loading.
  ASSERT_TRUE(vc::Paths::makeFolders(setup.installedDriverPath()));
  setSystem("loadedKexts", {"com.example.other"});
  EXPECT_FALSE(setup.checkATASmartDriverIsRunning());
  setup.loadATASmartDriver();
  setup.loadATASmartDriver();  // one prompt per process at most
  ASSERT_EQ(launcher.calls.size(), 1u);
  EXPECT_EQ(launcher.calls[0].program, vc::SystemTools::path("kextload"));
  EXPECT_EQ(launcher.calls[0].args, std::vector<std::string>{setup.installedDriverPath()});

  setSystem("loadedKexts", {SmartDriverSetup::kDriverIdentifier});
  EXPECT_TRUE(setup.checkATASmartDriverIsRunning());
  SmartDriverSetup fresh{&launcher};
  fresh.loadATASmartDriver();
  EXPECT_EQ(launcher.calls.size(), 1u) << "a running driver is not loaded again";
}

// The bundle the build lays out (the folder above the program's): installed,
// held by the system until the user allows it in Privacy & Security, loaded
// after that; a kextload that fails otherwise is a failed set-up.
TEST_F(SmartDriverOnMacsim, TheBuildsOwnDriverLoadsOnceTheUserAllowsIt) {
  // No bundle path is set here, unlike in the tests above, so the object has to find the bundle by
  // itself.
  SmartDriverSetup built{&launcher};
  // Waiting for approval is not a failure: the install returns true though the driver is not
  // running yet, and loadATASmartDriver reports that state as awaitingApproval.
  ASSERT_TRUE(built.installATASmartDriver());
  EXPECT_EQ(machine.machine()["system"]["kextsAwaitingApproval"],
            nlohmann::json::array({SmartDriverSetup::kDriverIdentifier}));
  EXPECT_TRUE(exists(vc::Paths::extensionsFolder() + "/SATSMARTLib.plugin/Contents/Info.plist"));
  EXPECT_FALSE(built.checkATASmartDriverIsRunning());
  EXPECT_EQ(built.loadATASmartDriver(), SmartDriverSetup::LoadOutcome::awaitingApproval);

  // On macsim, opening the privacy pane takes the place of the user's consent; after it the next
  // install gets the driver running.
  ASSERT_TRUE(machine.runUnlinked("open", {kPrivacyPane}).ok());
  ASSERT_TRUE(built.installATASmartDriver());
  EXPECT_TRUE(built.checkATASmartDriverIsRunning());

  machine.injectFault("kextload", {"*"}, 1, "", "kextload: failed\n");
  // The driver is already loaded from the step above, yet a kextload that exits with 1 still makes
  // the install return false.
  EXPECT_FALSE(SmartDriverSetup(&launcher).installATASmartDriver());
}

TEST_F(SmartDriverOnMacsim, LeftOverExtensionsOfOthersAreNeverDeleted) {
  const std::string leftOver = vc::Paths::extensionsFolder() + "/twk_ntfs.kext";
  ASSERT_TRUE(vc::Paths::makeFolders(leftOver));
  DiskHealthCore core;
  core.prepareClearEnviroment();
  EXPECT_TRUE(exists(leftOver));
}

TEST_F(SmartDriverOnMacsim, BootPolicyIsReadOnlyOnAppleProcessorsAndKept) {
  SmartSystemChecks intel;
  EXPECT_TRUE(intel.checkSIPStatus("disk1s1"));
  EXPECT_TRUE(vctest::callsOf(machine, "bputil").empty());
  EXPECT_TRUE(intel.has_t2_chip());

  setSystem("appleSilicon", true);
  setSystem("cpuBrand", "Apple M1 Pro");
  setSystem("kextsAllowed", true);
  SmartSystemChecks arm;
  EXPECT_TRUE(arm.has_m1_chip());
  EXPECT_TRUE(arm.checkSIPStatus("disk1s1"));
  // The expected group is read from the machine's own description, so the test does not depend on
  // a fixed identifier.
  const std::string group = machine.machine()["containers"][0]["volumes"][0]["groupUuid"];
  const auto user = SmartSystemChecks::GetCurrentUserName();
  ASSERT_TRUE(user);
  // Exactly one run is expected, and -d only displays the boot policy, so the check changes
  // nothing.
  EXPECT_EQ(vctest::callsOf(machine, "bputil"), (std::vector<vctest::Argv>{{"-d", "-v", group, "-u", *user}}));

  setSystem("kextsAllowed", false);
  EXPECT_TRUE(arm.checkSIPStatus("disk1s1")) << "the first answer is kept";
  EXPECT_FALSE(SmartSystemChecks().checkSIPStatus("disk1s1"));
}

TEST_F(SmartDriverOnMacsim, SystemVolumeGroupOfTheNamedContainer) {
  const std::string group = machine.machine()["containers"][0]["volumes"][0]["groupUuid"];
  EXPECT_EQ(SmartSystemChecks::GetOSGroupUUID("disk1s1"), group);
  // disk1s1s1 is a snapshot of disk1s1, and both names must lead to the same group. A name on a
  // disk the machine lacks gives no value.
  EXPECT_EQ(SmartSystemChecks::GetOSGroupUUID("disk1s1s1"), group);
  EXPECT_FALSE(SmartSystemChecks::GetOSGroupUUID("disk7s1"));
}

TEST(SmartSystemChecks, BootPolicyLines) {
  // In these cases a line decides only if it names smb2 and has a colon; its 1 or 0 is then the
  // answer. With no such line, as for smb0 or an empty text, the answer is false.
  struct Case {
    const char* text;
    bool allowed;
  } cases[] = {
      {"3rd Party Kexts Status (smb2): 1\n", true},
      {"3rd Party Kexts Status (smb2): 0\n", false},
      {"smb2 without a colon\nKexts (smb2): 1\n", true},
      {"Kexts (smb2): 0\nKexts (smb2): 1\n", false},  // the first usable line decides
      {"Security Mode (smb0): 1\n", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(SmartSystemChecks::kextsAllowedIn(c.text), c.allowed) << c.text;
}

}  // namespace
