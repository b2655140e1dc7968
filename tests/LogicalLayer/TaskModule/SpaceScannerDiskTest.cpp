// The scanner on real folders with the POSIX reader, checked against find:
// every folder's size equals the allocated blocks of every non-folder,
// non-link entry below it (find -printf '%b', times 512), so sparse files
// count what they occupy and hard links count once per link.
#include "LogicalLayer/TaskModule/PosixDirectoryReader.h"
#include "LogicalLayer/TaskModule/ScanTree.h"
#include "LogicalLayer/TaskModule/SpaceScanner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "TestPool.h"
#include "support/TempDir.h"

// Declared by hand because the system header offers it only with GNU extensions on; posix_spawnp
// needs it to pass on the environment.
extern char** environ;

namespace {

// Runs a program with argv (no shell) and returns what it printed.
std::string output(std::vector<std::string> argv) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard output becomes the write end of the pipe, and the read end is closed in
  // the child.
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  // The argument list must end with a null pointer.
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  std::string out;
  char buf[4096];
  // read() returns 0 only once no write end is open, so the parent's copy has to be closed before
  // this loop. Reading to the end before waiting also keeps a child with much output from blocking
  // on a full pipe.
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  // Without a started child, pid names nothing to wait for.
  if (rc == 0) ::waitpid(pid, nullptr, 0);
  return out;
}

// For a file of 4096 allocated bytes find prints 8, and 8 times 512 gives the size back. Empty
// output sums to 0. With -xdev find stays on one file system.
uint64_t findBytes(const std::string& dir) {
  std::istringstream in(output({"find", dir, "-xdev", "!", "-type", "d", "!", "-type", "l", "-printf", "%b\n"}));
  uint64_t blocks = 0;
  for (uint64_t b; in >> b;) blocks += b;
  return blocks * 512;
}

void writeBytes(const std::string& path, std::size_t n) { vctest::writeFile(path, std::string(n, 'x')); }

// Folders, plain files of assorted sizes, a sparse file, hard links across
// folders, links (short and long), a FIFO, a folder of 60 files and an empty
// one.
void makeTree(const std::string& root) {
  namespace fs = std::filesystem;
  fs::create_directories(root + "/a/b/c");
  fs::create_directories(root + "/many");
  fs::create_directories(root + "/empty");
  fs::create_directories(root + "/homework");
  // Sizes on and around the 4096 edge, where one more byte may take another block, and an empty
  // file.
  const std::size_t sizes[] = {0, 1, 4095, 4096, 4097, 100000};
  int i = 0;
  // The number i runs on through the folders: the root gets f0 to f5, /a gets f6 to f11. So /a/f11
  // is the one with 100,000 bytes, which the links below use.
  for (const char* d : {"", "/a", "/a/b", "/a/b/c"}) {
    for (std::size_t s : sizes) writeBytes(root + d + "/f" + std::to_string(i++), s);
  }
  for (int k = 0; k < 60; ++k) writeBytes(root + "/many/m" + std::to_string(k), static_cast<std::size_t>(k) * 1000);
  writeBytes(root + "/homework/essay", 9000);
  int fd = ::open((root + "/a/sparse").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  // One byte is written at 10 MiB and the length is then set to 50 MiB. A scanner that added up
  // lengths would be off by nearly all of that.
  ASSERT_EQ(::pwrite(fd, "x", 1, 10 << 20), 1);
  ASSERT_EQ(::ftruncate(fd, 50 << 20), 0);
  ::close(fd);
  fs::create_hard_link(root + "/a/f11", root + "/a/b/c/hardlink");
  fs::create_hard_link(root + "/a/f11", root + "/many/hardlink");
  fs::create_symlink(root + "/a/f11", root + "/a/link");
  // A target this long may take up blocks of its own on some file systems. The oracle leaves links
  // out, so the scan must do so too.
  fs::create_symlink(std::string(200, 'l'), root + "/a/b/longlink");
  ASSERT_EQ(::mkfifo((root + "/a/b/fifo").c_str(), 0644), 0);
}

// The list is its own work queue: folders found are appended and visited later. The loop uses an
// index because appending may move the elements. Only folders get in, which makes the cast to
// DirItem valid.
std::vector<const BaseItem*> folders(const DirItem& root) {
  std::vector<const BaseItem*> out{&root};
  for (std::size_t i = 0; i < out.size(); ++i) {
    for (const ItemPtr& c : static_cast<const DirItem*>(out[i])->children) {
      if (c->isFolder()) out.push_back(c.get());
    }
  }
  return out;
}

std::size_t entriesIn(const std::string& dir) {
  std::size_t n = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

// An empty report function is enough here. The outcome owns the tree, so it can be used after the
// scanner and the pool are gone.
ScanOutcome scan(const std::string& root) {
  vctest::TestPool pool;
  ScanProgress progress({});
  SpaceScanner scanner(PosixDirectoryReader::sharedInstance(), pool, progress);
  return scanner.scan(root);
}

}  // namespace

TEST(SpaceScannerOnDisk, EveryFolderEqualsTheFindOracle) {
  vctest::TempDir tmp;
  const std::string root = tmp / "vol";
  makeTree(root);
  ScanOutcome out = scan(root);
  ASSERT_EQ(out.code, 100);
  // ScanTree takes over the root and can then build each folder's path for find.
  ScanTree tree(std::move(out.root));
  EXPECT_GT(tree.root().size, 0u);
  for (const BaseItem* f : folders(tree.root())) {
    const std::string path = tree.pathOf(*f);
    EXPECT_EQ(f->size, findBytes(path)) << path;
    // Here /many matters: with the hard link it has 61 entries, more than the 50 kept as children,
    // and count must still be 61.
    EXPECT_EQ(static_cast<const DirItem*>(f)->count, entriesIn(path)) << path;
  }
}

// A missing path, a plain file and the kernel's pseudo file systems all end with the same code.
TEST(SpaceScannerOnDisk, RootsThatAreNoReadableFolder) {
  vctest::TempDir tmp;
  vctest::writeFile(tmp / "file", "x");
  EXPECT_EQ(scan(tmp / "missing").code, SpaceScanner::kRootUnreadable);
  EXPECT_EQ(scan(tmp / "file").code, SpaceScanner::kRootUnreadable);
  EXPECT_EQ(scan("/proc").code, SpaceScanner::kRootUnreadable);
  EXPECT_EQ(scan("/sys").code, SpaceScanner::kRootUnreadable);
}

TEST(SpaceScannerOnDisk, MountPointsBelowTheRootAreListedNotEntered) {
  struct stat dev, pts;
  // The test needs two different devices. Where /dev/pts is missing or on the same one, there is
  // no mount point to check.
  if (::stat("/dev", &dev) != 0 || ::stat("/dev/pts", &pts) != 0 || dev.st_dev == pts.st_dev) {
    GTEST_SKIP() << "/dev/pts is not a mount point here";
  }
  ScanOutcome out = scan("/dev");
  ASSERT_EQ(out.code, 100);
  const BaseItem* found = nullptr;
  for (const ItemPtr& c : static_cast<const DirItem*>(out.root.get())->children) {
    if (c->name == "pts") found = c.get();
  }
  // Only the largest entries are kept, and pts with its size of 0 may not be among them; its
  // absence proves nothing, so the test is skipped.
  if (!found) GTEST_SKIP() << "pts is not among the 50 largest entries of /dev";
  EXPECT_EQ(found->size, 0u);
  EXPECT_EQ(static_cast<const DirItem*>(found)->count, 0u);
}
