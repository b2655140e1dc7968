/*
 * Takes and probes a lock kept as a file in a private folder, checking that it has one holder at a
 * time and is freed on release or when the holder dies. Folders open to others and a linked lock
 * file are refused.
 */
#include "Platform/InstanceLock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/TempDir.h"

namespace {

using vc::InstanceLock;
using vctest::TempDir;

std::string privateFolder(const TempDir& dir) {
  std::string folder = dir / "run";
  ::mkdir(folder.c_str(), 0700);
  return folder;
}

TEST(InstanceLock, OneHolderAtATime) {
  TempDir dir;
  std::string folder = privateFolder(dir);
  InstanceLock first(folder), second(folder);
  // Constructing the two locks took nothing; only acquire() does.
  EXPECT_EQ(InstanceLock::probe(folder), InstanceLock::Probe::Free);
  ASSERT_EQ(first.acquire(), InstanceLock::State::Held);
  EXPECT_EQ(first.acquire(), InstanceLock::State::Held);
  // Refused although both objects live in one process: the lock belongs to the object, not to the
  // process.
  EXPECT_EQ(second.acquire(), InstanceLock::State::Taken);
  EXPECT_EQ(InstanceLock::probe(folder), InstanceLock::Probe::Taken);
  first.release();
  // One release is enough after two successful acquires; they are not counted.
  EXPECT_EQ(InstanceLock::probe(folder), InstanceLock::Probe::Free);
  EXPECT_EQ(second.acquire(), InstanceLock::State::Held);
}

TEST(InstanceLock, AHolderThatDiesLetsGo) {
  TempDir dir;
  std::string folder = privateFolder(dir);
  // The child writes its byte only after trying the lock, so the parent cannot probe too early.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    InstanceLock lock(folder);
    char c = lock.acquire() == InstanceLock::State::Held ? 'y' : 'n';
    (void)!::write(ready[1], &c, 1);
    ::pause();
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  EXPECT_EQ(InstanceLock::probe(folder), InstanceLock::Probe::Taken);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  // SIGKILL lets no destructor run, so the lock must end with the process itself. waitpid() makes
  // sure that it has.
  EXPECT_EQ(InstanceLock::probe(folder), InstanceLock::Probe::Free);
  ::close(ready[0]);
  ::close(ready[1]);
}

TEST(InstanceLock, RefusesFoldersAndFilesThatAreNotPrivate) {
  TempDir dir;
  std::string open = dir / "open";
  ::mkdir(open.c_str(), 0755);
  ::chmod(open.c_str(), 0755);
  InstanceLock lock(open);
  EXPECT_EQ(lock.acquire(), InstanceLock::State::Unavailable);
  EXPECT_EQ(InstanceLock::probe(open), InstanceLock::Probe::Unknown);

  std::string folder = privateFolder(dir);
  ASSERT_EQ(::symlink((dir / "elsewhere").c_str(), (folder + "/" + InstanceLock::kFileName).c_str()), 0);
  InstanceLock linked(folder);
  EXPECT_EQ(linked.acquire(), InstanceLock::State::Unavailable);
  // The link's target was never created, so acquire() did not follow the link.
  EXPECT_NE(::access((dir / "elsewhere").c_str(), F_OK), 0);
}

}  // namespace
