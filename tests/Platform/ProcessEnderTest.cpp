// Finding the processes that use a folder, and ending only the process that
// still runs the program recorded for it.
#include "Platform/ProcessEnder.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/TempDir.h"

extern char** environ;

namespace {

// A child running `sleep 60` with its working folder in `cwd`.
class Sleeper {
 public:
  explicit Sleeper(const std::string& cwd, const char* program = "/bin/sleep") {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    char* argv[] = {const_cast<char*>(program), const_cast<char*>("60"), nullptr};
    EXPECT_EQ(posix_spawn(&pid_, program, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // Until the exec has happened the child still runs the test program.
    for (int i = 0; i < 500 && vc::ProcessEnder::executableOf(pid_) != realProgram(program); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  ~Sleeper() {
    ::kill(pid_, SIGKILL);
    reap();
  }
  pid_t pid() const { return pid_; }
  // True when it has ended (reaping it).
  bool ended() {
    if (reaped_) return true;
    int status;
    reaped_ = ::waitpid(pid_, &status, WNOHANG) == pid_;
    return reaped_;
  }
  static std::string realProgram(const char* program) { return std::filesystem::canonical(program).string(); }

 private:
  void reap() {
    if (reaped_) return;
    int status;
    ::waitpid(pid_, &status, 0);
    reaped_ = true;
  }
  pid_t pid_ = -1;
  bool reaped_ = false;
};

}  // namespace

TEST(ProcessEnder, FindsTheProcessesUsingAFolderByTheirProgram) {
  vctest::TempDir folder;
  std::filesystem::create_directories(folder / "inner");
  vctest::TempDir elsewhere;
  Sleeper inside(folder / "inner");
  Sleeper outside(elsewhere.path());
  const auto found = vc::ProcessEnder::processesUsing(folder.path());
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].pid, inside.pid());
  EXPECT_EQ(found[0].executable, Sleeper::realProgram("/bin/sleep"));
  EXPECT_EQ(found[0].name, "sleep");
  // A folder whose name only begins like the other's is not inside it.
  EXPECT_TRUE(vc::ProcessEnder::processesUsing(folder.path() + "-not").empty());
  EXPECT_TRUE(vc::ProcessEnder::processesUsing("relative/path").empty());
}

TEST(ProcessEnder, EndsOnlyAPidThatStillRunsTheRecordedProgram) {
  vctest::TempDir folder;
  Sleeper target(folder.path());
  Sleeper bystander(folder.path());
  const std::string sleep = Sleeper::realProgram("/bin/sleep");
  // The bystander's pid recorded with another program (as after a pid was
  // reused): it is left alone. A pid that has gone is reported as gone.
  const auto outcome = vc::ProcessEnder::end({{target.pid(), sleep, "sleep"},
                                              {bystander.pid(), "/usr/bin/Preview", "Preview"},
                                              {999999999, sleep, "sleep"}},
                                             std::chrono::milliseconds(2000));
  ASSERT_EQ(outcome.ended.size(), 1u);
  EXPECT_EQ(outcome.ended[0].pid, target.pid());
  ASSERT_EQ(outcome.otherProgram.size(), 1u);
  EXPECT_EQ(outcome.otherProgram[0].pid, bystander.pid());
  EXPECT_EQ(outcome.gone.size() + outcome.failed.size(), 1u);
  EXPECT_TRUE(target.ended());
  EXPECT_FALSE(bystander.ended());
}

TEST(ProcessEnder, NeverEndsItself) {
  const auto self = vc::ProcessEnder::executableOf(::getpid());
  ASSERT_TRUE(self);
  const auto outcome = vc::ProcessEnder::end({{::getpid(), *self, "self"}});
  EXPECT_EQ(outcome.failed.size(), 1u);
  EXPECT_TRUE(outcome.ended.empty());
}
