// cp and xattr as the system clone uses them: copies between the machine's
// folders that keep extended attributes, and the quarantine attribute read
// and cleared, each call recorded. (Their refusals are in HostileCallsTest.)
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <filesystem>

#include "Helpers.h"

using vctest::MacsimMachine;

namespace {

namespace fs = std::filesystem;

// Linux lets ordinary programs set attributes only in the "user." namespace, hence the prefix. The
// 7 is the length of the value without its final NUL.
void quarantine(const std::string& path) {
  ASSERT_EQ(::setxattr(path.c_str(), "user.com.apple.quarantine", "0081;5f", 7, 0), 0) << path;
}

// With size 0, getxattr only reports the value's length. Any error counts as not quarantined, a
// missing path included.
bool quarantined(const std::string& path) {
  return ::getxattr(path.c_str(), "user.com.apple.quarantine", nullptr, 0) >= 0;
}

TEST(FileTools, CopyKeepsAttributesAndXattrReadsAndClearsThem) {
  MacsimMachine m;
  const std::string app = m.path("Applications/Tool.app");
  fs::create_directories(app + "/Contents");
  vctest::writeFile(app + "/Contents/Info.plist", "<plist/>");
  // Both the folder and a file inside it are marked, so the copy and the recursive delete are
  // tested below the top level too.
  quarantine(app);
  quarantine(app + "/Contents/Info.plist");
  const std::string into = m.path("Volumes/WINDATA/Tool.app");

  auto cp = m.run("cp", {"-af", app, into});
  ASSERT_TRUE(cp.ok()) << cp.err;
  EXPECT_EQ(vctest::readFile(into + "/Contents/Info.plist"), "<plist/>");
  EXPECT_TRUE(quarantined(into + "/Contents/Info.plist"));

  auto p = m.run("xattr", {"-p", "com.apple.quarantine", into});
  EXPECT_TRUE(p.ok());
  EXPECT_EQ(p.out, "0081;5f\n");
  ASSERT_TRUE(m.run("xattr", {"-r", "-d", "com.apple.quarantine", into}).ok());
  EXPECT_FALSE(quarantined(into));
  EXPECT_FALSE(quarantined(into + "/Contents/Info.plist"));
  EXPECT_TRUE(quarantined(app)) << "the source is left as it was";
  auto gone = m.run("xattr", {"-p", "com.apple.quarantine", into});
  EXPECT_EQ(gone.exitStatus, 1);
  EXPECT_NE(gone.err.find("No such xattr"), std::string::npos);
  // Deleting an attribute that is already gone is an error as well.
  EXPECT_EQ(m.run("xattr", {"-d", "com.apple.quarantine", into}).exitStatus, 1);

  std::vector<std::string> tools;
  // The log must hold the calls in order, including the last two, which failed.
  for (const auto& c : m.calls()) tools.push_back(c.value("tool", ""));
  EXPECT_EQ(tools, (std::vector<std::string>{"cp", "xattr", "xattr", "xattr", "xattr"}));
}

}  // namespace
