/*
 * Environment variables are the input of the path functions, and they belong to the whole process,
 * so tests that set them go through a fixture that isolates one from the next. Each test sets the
 * few it needs and compares the resulting paths as text. Making folders and turning host paths
 * into Mac paths are tested on real folders in a temporary directory.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "Platform/Paths.h"
#include "support/TempDir.h"

namespace Paths = vc::Paths;

namespace {

// A variable that a test sets has to be listed here, or its value would leak into later tests. One
// left out could also let the developer's own shell change the results.
const char* const kVariables[] = {"VOLCRAFT_HOME",   "HOME",        "XDG_STATE_HOME", "XDG_CONFIG_HOME",
                                  "XDG_DATA_HOME",   "XDG_DOWNLOAD_DIR", "MACSIM_ROOT", "TMPDIR"};

// Starts every test with none of the variables set and puts them back after.
class PathsTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kVariables) {
      // Copied into a string at once, because the pointer from getenv need not stay valid after
      // unsetenv.
      if (const char* v = std::getenv(name)) saved_[name] = v;
      ::unsetenv(name);
    }
  }
  void TearDown() override {
    for (const char* name : kVariables) {
      auto it = saved_.find(name);
      // Absent from saved_ means the variable was not set before. One that was set but empty is in
      // the map and gets its empty value back.
      if (it == saved_.end()) {
        ::unsetenv(name);
      } else {
        ::setenv(name, it->second.c_str(), 1);
      }
    }
  }
  static void set(const char* name, const char* value) { ::setenv(name, value, 1); }

  std::map<std::string, std::string> saved_;
};

}  // namespace

TEST_F(PathsTest, DefaultsFollowTheHomeFolder) {
  set("HOME", "/home/ann/");
  // The slash at the end of HOME is dropped, so the joined paths below have no double one.
  EXPECT_EQ(Paths::consoleUserHome(), "/home/ann");
  EXPECT_EQ(Paths::logsFolder(), "/home/ann/.local/state/volcraft/Logs");
  EXPECT_EQ(Paths::preferencesFolder(), "/home/ann/.config/volcraft/Preferences");
  EXPECT_EQ(Paths::applicationSupport(), "/home/ann/.local/share/volcraft/Application Support");
  EXPECT_EQ(Paths::launchAgentsFolder(), "/home/ann/.config/volcraft/LaunchAgents");
  EXPECT_EQ(Paths::autostartFolder(), "/home/ann/.config/autostart");
  EXPECT_EQ(Paths::downloadsFolder(), "/home/ann/Downloads");
  EXPECT_EQ(Paths::macsimRoot(), "/home/ann/.local/share/volcraft/macsim");
  EXPECT_EQ(Paths::volumesFolder(), "/home/ann/.local/share/volcraft/macsim/Volumes");
  EXPECT_EQ(Paths::hostsFile(), "/home/ann/.local/share/volcraft/macsim/etc/hosts");
  // Unlike the other folders, this one ends in a slash.
  EXPECT_EQ(Paths::temporaryFolder(), "/tmp/");

  set("VOLCRAFT_HOME", "/srv/console-user");  // read afresh on every call
  EXPECT_EQ(Paths::consoleUserHome(), "/srv/console-user");
  EXPECT_EQ(Paths::preferencesFolder(), "/srv/console-user/.config/volcraft/Preferences");
}

TEST_F(PathsTest, OverridesWin) {
  set("HOME", "/home/ann");
  set("XDG_STATE_HOME", "/x/state");
  set("XDG_CONFIG_HOME", "/x/config/");
  set("XDG_DATA_HOME", "/x/data");
  set("XDG_DOWNLOAD_DIR", "/x/dl");
  set("MACSIM_ROOT", "/m/machine");
  set("TMPDIR", "/x/tmp//");
  EXPECT_EQ(Paths::logsFolder(), "/x/state/volcraft/Logs");
  EXPECT_EQ(Paths::preferencesFolder(), "/x/config/volcraft/Preferences");
  EXPECT_EQ(Paths::launchAgentsFolder(), "/x/config/volcraft/LaunchAgents");
  // Lies directly in the config folder, not under volcraft as LaunchAgents does.
  EXPECT_EQ(Paths::autostartFolder(), "/x/config/autostart");
  EXPECT_EQ(Paths::applicationSupport(), "/x/data/volcraft/Application Support");
  EXPECT_EQ(Paths::downloadsFolder(), "/x/dl");
  // MACSIM_ROOT names the machine folder itself, so volcraft/macsim is not added to it.
  EXPECT_EQ(Paths::volumesFolder(), "/m/machine/Volumes");
  EXPECT_EQ(Paths::hostsFile(), "/m/machine/etc/hosts");
  EXPECT_EQ(Paths::extensionsFolder(), "/m/machine/Library/Extensions");
  // However many slashes TMPDIR ends in, one remains: /x/tmp// gives /x/tmp/.
  EXPECT_EQ(Paths::temporaryFolder(), "/x/tmp/");

  unsetenv("MACSIM_ROOT");
  // With MACSIM_ROOT gone the machine folder falls back to XDG_DATA_HOME, still set from above,
  // and not to the home folder.
  EXPECT_EQ(Paths::macsimRoot(), "/x/data/volcraft/macsim");
}

TEST_F(PathsTest, EmptyAndRelativeValuesAreIgnored) {
  set("HOME", "/home/ann");
  // "~/x" counts as relative as well, since only a shell would expand the tilde.
  for (const char* bad : {"", "relative/dir", "~/x"}) {
    for (const char* name : {"VOLCRAFT_HOME", "XDG_CONFIG_HOME", "MACSIM_ROOT", "TMPDIR"}) set(name, bad);
    EXPECT_EQ(Paths::consoleUserHome(), "/home/ann") << bad;
    EXPECT_EQ(Paths::preferencesFolder(), "/home/ann/.config/volcraft/Preferences") << bad;
    EXPECT_EQ(Paths::macsimRoot(), "/home/ann/.local/share/volcraft/macsim") << bad;
    EXPECT_EQ(Paths::temporaryFolder(), "/tmp/") << bad;
  }
}

// The stand-ins for /Volumes and /etc/hosts must never become the host's own.
TEST_F(PathsTest, NothingResolvesIntoHostSystemFolders) {
  set("HOME", "/home/ann");
  // Five spellings of the root folder. Comparing with "/" alone would miss four of them: /tmp/..
  // looks like a folder of its own, but its hosts file would be /etc/hosts.
  for (const char* root : {"/", "//", "/.", "/./", "/tmp/.."}) {
    set("MACSIM_ROOT", root);
    EXPECT_EQ(Paths::hostsFile(), "/home/ann/.local/share/volcraft/macsim/etc/hosts") << root;
    EXPECT_EQ(Paths::volumesFolder(), "/home/ann/.local/share/volcraft/macsim/Volumes") << root;
  }
  set("VOLCRAFT_HOME", "/");
  set("XDG_DATA_HOME", "/");
  for (const std::string& p : {Paths::hostsFile(), Paths::volumesFolder(), Paths::logsFolder(),
                               Paths::preferencesFolder(), Paths::launchAgentsFolder()}) {
    for (const char* host : {"/etc/", "/Volumes/", "/Library/", "/System/"}) {
      // rfind with position 0 can match only at the start, so this is a starts-with test: 0 would
      // mean that p lies in the host's folder.
      EXPECT_NE(p.rfind(host, 0), 0u) << p;
    }
  }
}

TEST_F(PathsTest, HomeFallsBackToThePasswordEntry) {
  std::string home = Paths::consoleUserHome();  // neither VOLCRAFT_HOME nor HOME is set
  // The folder depends on the account running the test, so only its form is checked: not empty,
  // and absolute.
  ASSERT_FALSE(home.empty());
  EXPECT_EQ(home[0], '/');
}

TEST(PathsMakeFolders, CreatesParentsAndAcceptsExisting) {
  vctest::TempDir dir;
  std::string deep = dir / "a/b/c d";
  ASSERT_TRUE(Paths::makeFolders(deep));
  EXPECT_TRUE(Paths::makeFolders(deep));
  EXPECT_TRUE(Paths::makeFolders(deep + "/"));
  struct stat st {};
  ASSERT_EQ(::stat(deep.c_str(), &st), 0);
  // umask can be read only by setting it, so it is set to 0 and put back at once.
  mode_t mask = ::umask(0);
  ::umask(mask);
  // The expected mode depends on the caller's mask: 022 leaves 0755, while 077 leaves 0700.
  EXPECT_EQ(st.st_mode & 0777, 0755 & ~mask);

  vctest::writeFile(dir / "file", "x");
  // A plain file in the way fails the call, both as the last part of the path and as a parent.
  EXPECT_FALSE(Paths::makeFolders(dir / "file"));
  EXPECT_FALSE(Paths::makeFolders(dir / "file/sub"));
  EXPECT_FALSE(Paths::makeFolders(""));
}

// What the screens show: the Mac's own paths, never the machine folder's
// place on the host; paths elsewhere stay as they are.
TEST_F(PathsTest, MacPathsDropTheMachineFolder) {
  vctest::TempDir dir;
  const std::string machine = dir / "machine";
  ::mkdir(machine.c_str(), 0755);
  ::symlink(machine.c_str(), (dir / "link").c_str());
  // root goes into MACSIM_ROOT, host is the path handed in and mac the text expected. The "-other"
  // case begins with the same characters as root, so a match has to end at a slash or at the end
  // of the path. The link cases need links resolved, as root and host may name the same folder
  // differently.
  struct Case {
    std::string root, host, mac;
  } cases[] = {
      {machine, machine + "/Volumes/WINDATA", "/Volumes/WINDATA"},
      {machine, machine + "/Volumes/WINDATA/Photos/2024", "/Volumes/WINDATA/Photos/2024"},
      {machine, machine, "/"},
      {machine, machine + "/", "/"},
      {machine + "/", machine + "/Volumes/A", "/Volumes/A"},
      {machine, machine + "//Users/ann", "/Users/ann"},
      {machine, machine + "-other/Volumes/A", machine + "-other/Volumes/A"},  // beside, not inside
      {machine, "/home/ann/file.BEK", "/home/ann/file.BEK"},
      {machine, "", ""},
      {dir / "link", machine + "/Volumes/KEYS", "/Volumes/KEYS"},  // named through a link
      {dir / "link", dir / "link/Volumes/KEYS", "/Volumes/KEYS"},
  };
  for (const Case& c : cases) {
    set("MACSIM_ROOT", c.root.c_str());
    EXPECT_EQ(Paths::macPathOf(c.host), c.mac) << c.root << " | " << c.host;
  }
}
