// Where the converter's log goes: ~/log when the home exists, else the
// application's log folder; never the current folder, and nothing printed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "DiskOperations/LibExFAT/Logger.h"
#include "support/TempDir.h"

namespace {

using vctest::TempDir;

// Sets an environment variable for the scope and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

bool isFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TEST(ExfatLogFolder, HomeLogWhenTheHomeExistsElseTheApplicationsLogFolder) {
  TempDir dir;
  ::mkdir((dir / "home").c_str(), 0755);
  ScopedEnv state("XDG_STATE_HOME", dir / "state");
  struct Case {
    std::string home;
    std::string folder;
  };
  for (const Case& c : {Case{dir / "home", dir / "home/log"},
                        Case{dir / "no-such-home", dir / "state/volcraft/Logs"}}) {
    ScopedEnv home("VOLCRAFT_HOME", c.home);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(Logger::createLogDir(), c.folder);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(isFolder(c.folder));
  }
  EXPECT_FALSE(isFolder(dir / "no-such-home")) << "a missing home is not made";
}

TEST(ExfatLogFolder, NoFolderAtAllGivesNoneRatherThanTheCurrentFolder) {
  TempDir dir;
  vctest::writeFile(dir / "file", "");  // a file where the folders would go
  ScopedEnv home("VOLCRAFT_HOME", dir / "file/home");
  ScopedEnv state("XDG_STATE_HOME", dir / "file/state");
  EXPECT_EQ(Logger::createLogDir(), "");
}

}  // namespace
