/*
 * Looks tools up in a temporary folder that stands in for the Mac's own locations. The fixture
 * points two environment variables into it before each test and unsets them afterwards, so a
 * changed value does not reach the next test. The tests compare only strings; no tool is run.
 */
#include "Platform/SystemTools.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/TempDir.h"

namespace {

class SystemToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir / "tools");
    // Just these two exist, which is why looking up xattr gives the bare name.
    for (const char* tool : {"diskutil", "df"}) {
      vctest::writeFile(dir / ("tools/" + std::string(tool)), "#!/bin/sh\n");
      std::filesystem::permissions(dir / ("tools/" + std::string(tool)), std::filesystem::perms::owner_all);
    }
    ::setenv("VOLCRAFT_TOOLS_DIR", (dir / "tools").c_str(), 1);
    ::setenv("MACSIM_ROOT", (dir / "machine").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("VOLCRAFT_TOOLS_DIR");
    ::unsetenv("MACSIM_ROOT");
  }
  vctest::TempDir dir;
};

TEST_F(SystemToolsTest, ToolsByNameOrMacPath) {
  EXPECT_EQ(vc::SystemTools::toolsFolder(), dir / "tools");
  EXPECT_EQ(vc::SystemTools::path("diskutil"), dir / "tools/diskutil");
  EXPECT_EQ(vc::SystemTools::path("/usr/sbin/diskutil"), dir / "tools/diskutil");
  EXPECT_EQ(vc::SystemTools::path("/bin/df"), dir / "tools/df");
  EXPECT_EQ(vc::SystemTools::path("/usr/bin/xattr"), "xattr");  // not simulated: the host's, through PATH
}

TEST_F(SystemToolsTest, ShellEnvironmentPutsTheToolsFirst) {
  auto env = vc::SystemTools::shellEnvironment();
  ASSERT_EQ(env.size(), 2u);
  // Searching backwards from 0 can match only at the start, so this tests a prefix.
  EXPECT_EQ(env[0].rfind("PATH=" + (dir / "tools") + ":", 0), 0u);
  EXPECT_EQ(env[1], "MACSIM_ROOT=" + (dir / "machine"));
}

TEST_F(SystemToolsTest, RewritesMacPathsAtWordStartsOnly) {
  std::string tools = dir / "tools";
  EXPECT_EQ(vc::SystemTools::rewriteMacPaths("/usr/sbin/diskutil list -plist"), tools + "/diskutil list -plist");
  EXPECT_EQ(vc::SystemTools::rewriteMacPaths("/bin/df -l | grep x;/usr/sbin/diskutil info disk0"),
            tools + "/df -l | grep x;" + tools + "/diskutil info disk0");
  // Nothing changes: the first path follows an x, diskutilx is a longer name, and dfz is both
  // longer and quoted.
  EXPECT_EQ(vc::SystemTools::rewriteMacPaths("echo x/usr/sbin/diskutil /usr/sbin/diskutilx '/bin/dfz'"),
            "echo x/usr/sbin/diskutil /usr/sbin/diskutilx '/bin/dfz'");
  // Quoted or escaped text is a name, not a command: it reaches the tool unchanged.
  EXPECT_EQ(vc::SystemTools::rewriteMacPaths("/usr/sbin/diskutil rename disk4s1 'x /sbin/reboot' ;/bin/df"),
            tools + "/diskutil rename disk4s1 'x /sbin/reboot' ;" + tools + "/df");
  // An escaped quote does not close the text, and an escaped space does not start a word.
  EXPECT_EQ(vc::SystemTools::rewriteMacPaths("echo \"a \\\" /bin/df\" x\\ /bin/df 'it'\\'' /bin/df'"),
            "echo \"a \\\" /bin/df\" x\\ /bin/df 'it'\\'' /bin/df'");
  ::setenv("VOLCRAFT_TOOLS_DIR", "/tmp/a b$c", 1);
  // The folder is read from the environment again at this call; its space and $ are why the path
  // comes back in single quotes.
  EXPECT_EQ(vc::SystemTools::rewriteMacPaths("/bin/df -l"), "'/tmp/a b$c/df' -l");
}

}  // namespace
