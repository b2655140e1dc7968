// The change source of the device monitor: the machine folder's change
// counter, watched with inotify, or read when no watch can be had.
#include "Platform/DiskEvents.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "support/TempDir.h"

namespace {

using vc::DiskEvents;

TEST(DiskEvents, EachChangeIsToldOnce) {
  vctest::TempDir dir;
  auto events = DiskEvents::watchMachine(dir.path());
  EXPECT_TRUE(events->takeChanges()) << "the first question";
  EXPECT_FALSE(events->takeChanges());
  vctest::writeFile(dir / "machine.json", "{}");  // other files of the folder are not changes
  EXPECT_FALSE(events->takeChanges());
  ASSERT_TRUE(DiskEvents::announceChange(dir.path()));
  EXPECT_EQ(DiskEvents::counter(dir.path()), 2u);
  EXPECT_TRUE(events->takeChanges());
  EXPECT_FALSE(events->takeChanges());
  ASSERT_TRUE(DiskEvents::announceChange(dir.path()));
  ASSERT_TRUE(DiskEvents::announceChange(dir.path()));
  EXPECT_TRUE(events->takeChanges()) << "two changes since the last question: one answer";
  EXPECT_FALSE(events->takeChanges());
}

// Writers in several processes at once: no rise is lost.
TEST(DiskEvents, ConcurrentAnnouncementsAreAllCounted) {
  vctest::TempDir dir;
  std::vector<pid_t> children;
  for (int c = 0; c < 4; ++c) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      bool ok = true;
      for (int i = 0; i < 50; ++i) ok = DiskEvents::announceChange(dir.path()) && ok;
      ::_exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(DiskEvents::counter(dir.path()), 400u);
}

// Between beginChange and endChange a change is under way (a scan then could
// see half of it); a change begun and never ended stops counting after a while.
TEST(DiskEvents, AChangeIsUnderWayBetweenItsTwoWords) {
  vctest::TempDir dir;
  auto events = DiskEvents::watchMachine(dir.path());
  EXPECT_TRUE(events->takeChanges());
  EXPECT_FALSE(events->changeUnderWay());
  ASSERT_TRUE(DiskEvents::beginChange(dir.path()));
  EXPECT_TRUE(events->changeUnderWay());
  EXPECT_TRUE(events->takeChanges()) << "the begun change is a change";
  EXPECT_TRUE(events->changeUnderWay());
  ASSERT_TRUE(DiskEvents::announceChange(dir.path()));  // a write to a disk meanwhile
  EXPECT_TRUE(events->changeUnderWay());
  ASSERT_TRUE(DiskEvents::endChange(dir.path()));
  EXPECT_FALSE(events->changeUnderWay());
  EXPECT_TRUE(events->takeChanges());
  EXPECT_FALSE(events->takeChanges());

  ASSERT_TRUE(DiskEvents::beginChange(dir.path()));  // its writer dies
  EXPECT_TRUE(events->changeUnderWay());
  std::this_thread::sleep_for(DiskEvents::kLongestChange + std::chrono::milliseconds(100));
  EXPECT_FALSE(events->changeUnderWay());
  EXPECT_TRUE(events->takeChanges());
  EXPECT_FALSE(DiskEvents::always()->changeUnderWay());
  EXPECT_FALSE(DiskEvents::always()->tellsChanges());
  EXPECT_TRUE(events->tellsChanges());
}

// No watch (the folder did not exist yet), or the folder replaced under the
// watch: the number is compared instead, and nothing is missed.
TEST(DiskEvents, WithoutAWatchTheNumberTells) {
  vctest::TempDir dir;
  const std::string later = dir / "later";
  auto events = DiskEvents::watchMachine(later);
  EXPECT_TRUE(events->takeChanges());
  EXPECT_FALSE(events->takeChanges());
  std::filesystem::create_directory(later);
  EXPECT_FALSE(events->takeChanges());
  ASSERT_TRUE(DiskEvents::announceChange(later));
  EXPECT_TRUE(events->takeChanges());
  EXPECT_FALSE(events->takeChanges());

  const std::string machine = dir / "machine";
  std::filesystem::create_directory(machine);
  auto watched = DiskEvents::watchMachine(machine);
  EXPECT_TRUE(watched->takeChanges());
  std::filesystem::rename(machine, dir / "old");
  std::filesystem::create_directory(machine);
  EXPECT_TRUE(watched->takeChanges()) << "the watched folder went away";
  EXPECT_FALSE(watched->takeChanges());
  ASSERT_TRUE(DiskEvents::announceChange(machine));
  EXPECT_TRUE(watched->takeChanges());

  auto always = DiskEvents::always();
  EXPECT_TRUE(always->takeChanges());
  EXPECT_TRUE(always->takeChanges());
}

}  // namespace
