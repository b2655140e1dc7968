// The bytes a disk's window reaches, whatever names them, and the one
// writer's claim on them: an image, a loop device over it (with its
// partitions), a loop over a window of it, a loop over that loop. Root only
// (loop devices); the tests skip elsewhere.
#include "Platform/BackingBytes.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "Platform/FolderFd.h"
#include "Platform/ProcessRunner.h"
#include "Platform/UniqueFd.h"
#include "Platform/UserRights.h"
#include "Platform/WriteClaims.h"
#include "support/TempDir.h"

namespace {

using vc::BackingBytes;
using vc::UniqueFd;
using Args = std::vector<std::string>;

constexpr uint64_t kMiB = 1 << 20;

vc::ProcessResult run(const std::string& program, const Args& args) {
  vc::ProcessSpec spec;
  spec.program = program;
  spec.args = args;
  spec.timeout = std::chrono::seconds(60);
  return vc::ProcessRunner::shared().run(spec);
}

// A loop device set up with `options` over `backing`, detached with the object.
class Loop {
 public:
  Loop(const std::string& backing, Args options) {
    options.insert(options.begin(), {"--find", "--show"});
    options.push_back(backing);
    const auto r = run("/usr/sbin/losetup", options);
    if (r.ok() && r.out.rfind("/dev/loop", 0) == 0) path_ = r.out.substr(0, r.out.find('\n'));
  }
  ~Loop() {
    if (!path_.empty()) run("/usr/sbin/losetup", {"--detach", path_});
  }
  Loop(const Loop&) = delete;
  Loop& operator=(const Loop&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A file system mounted on `point` (made) by `program` with `args`,
// unmounted lazily with the object or by detach(): a loop over one of its
// files may still be bound.
class Mounted {
 public:
  Mounted(const std::string& point, const std::string& program, Args args) : point_(point) {
    std::filesystem::create_directories(point);
    args.push_back(point);
    mounted_ = run(program, args).ok();
  }
  ~Mounted() { detach(); }
  Mounted(const Mounted&) = delete;
  Mounted& operator=(const Mounted&) = delete;
  bool mounted() const { return mounted_; }
  void detach() {
    if (mounted_) run("/bin/umount", {"-l", point_});
    mounted_ = false;
  }

 private:
  std::string point_;
  bool mounted_ = false;
};

UniqueFd opened(const std::string& path) { return UniqueFd(::open(path.c_str(), O_RDWR | O_CLOEXEC)); }

// A FUSE file system of the user `uid`'s, letting others in: its driver
// (vc-lying-disk, honest), serving `image` as its one file "disk", runs as
// that user, on a mount root made for it on `at`, as fusermount3 makes one,
// so the kernel's user_id of it is the user's. Gone with the object.
class UsersFuse {
 public:
  UsersFuse(const std::string& image, const std::string& at, uid_t uid) : at_(at) {
    std::filesystem::create_directories(at);
    const UniqueFd fuse(::open("/dev/fuse", O_RDWR | O_CLOEXEC));
    const std::string id = std::to_string(uid), device = "/dev/fd/" + std::to_string(fuse.get());
    const std::string options = "fd=" + std::to_string(fuse.get()) + ",rootmode=40000,user_id=" + id + ",group_id=" + id +
                                ",allow_other";
    if (!fuse || ::mount("vc-users-fuse", at.c_str(), "fuse.vc-users-fuse", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
      return;
    }
    mounted_ = true;
    // The image and the driver are handed over open: their folders may be
    // ones only root enters (a checkout only its owner may enter).
    const UniqueFd served(::open(image.c_str(), O_RDWR | O_CLOEXEC));
    const UniqueFd program(::open((std::string(VC_BIN_DIR) + "/vc-lying-disk").c_str(), O_RDONLY | O_CLOEXEC));
    const std::string file = "/dev/fd/" + std::to_string(served.get());
    driver_ = served && program ? ::fork() : -1;
    if (driver_ == 0) {
      ::fcntl(fuse.get(), F_SETFD, 0);
      ::fcntl(served.get(), F_SETFD, 0);
      if (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0) ::_exit(1);
      const char* argv[] = {"vc-lying-disk", file.c_str(), device.c_str(), "0", "0", nullptr};
      ::fexecve(program.get(), const_cast<char* const*>(argv), environ);
      ::_exit(127);
    }
    struct stat st {};
    for (int i = 0; i < 500 && ::stat((at + "/disk").c_str(), &st) != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ~UsersFuse() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    if (driver_ > 0) {
      ::kill(driver_, SIGTERM);
      ::waitpid(driver_, nullptr, 0);
    }
  }
  UsersFuse(const UsersFuse&) = delete;
  UsersFuse& operator=(const UsersFuse&) = delete;
  bool serves() const {
    struct stat st {};
    return mounted_ && driver_ > 0 && ::stat((at_ + "/disk").c_str(), &st) == 0;
  }

 private:
  std::string at_;
  bool mounted_ = false;
  pid_t driver_ = -1;
};

std::optional<BackingBytes> bytesOf(const std::string& path, uint64_t offset = 0, uint64_t length = 0) {
  const UniqueFd fd = opened(path);
  return fd ? BackingBytes::of(fd.get(), offset, length) : std::nullopt;
}

// 160 MiB, its GPT's one partition at [1 MiB, 65 MiB); loop devices over it:
// the whole of it with its partitions, the partition's window alone, a
// loop over the first loop, and one over its bytes from 100 MiB on.
class SameBytes : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "loop devices need root";
    image_ = dir_ / "disk.img";
    vctest::writeFile(image_, "");
    ASSERT_EQ(::truncate(image_.c_str(), 160 * kMiB), 0);
    ASSERT_TRUE(run("/usr/sbin/sgdisk", {"-n", "1:2048:+64M", image_}).ok());
    whole_ = std::make_unique<Loop>(image_, Args{});
    window_ = std::make_unique<Loop>(image_, Args{"--offset", std::to_string(kMiB), "--sizelimit", std::to_string(64 * kMiB)});
    if (whole_->path().empty() || window_->path().empty()) GTEST_SKIP() << "no loop device";
    overLoop_ = std::make_unique<Loop>(whole_->path(), Args{});
    past_ = std::make_unique<Loop>(image_, Args{"--offset", std::to_string(100 * kMiB)});
    partition_ = whole_->path() + "p1";
    // Updated, not added: a loop device set up again keeps the partitions
    // added over the file it had before.
    ASSERT_TRUE(run("/usr/bin/partx", {"-u", whole_->path()}).ok());
    for (int i = 0; i < 500 && ::access(partition_.c_str(), F_OK) != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(::access(partition_.c_str(), F_OK), 0) << "no partition node for " << whole_->path();
    ASSERT_FALSE(overLoop_->path().empty());
    ASSERT_FALSE(past_->path().empty());
  }

  void TearDown() override {
    if (whole_ && !whole_->path().empty()) run("/usr/bin/partx", {"-d", whole_->path()});
  }

  vctest::TempDir dir_;
  std::string image_, partition_;
  std::unique_ptr<Loop> whole_, window_, overLoop_, past_;
};

TEST_F(SameBytes, EveryNameOfAWindowNamesItsFileAndWindow) {
  struct stat st {};
  ASSERT_EQ(::stat(image_.c_str(), &st), 0);
  const struct Case {
    std::string what, path;
    uint64_t offset, length;
  } cases[] = {
      {"the image", image_, kMiB, 64 * kMiB},
      {"the loop over it", whole_->path(), kMiB, 64 * kMiB},
      {"that loop's partition", partition_, 0, 0},
      {"a loop over the partition's window", window_->path(), 0, 0},
      {"a loop over the first loop", overLoop_->path(), kMiB, 64 * kMiB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto bytes = bytesOf(c.path, c.offset, c.length);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->kind, BackingBytes::Kind::file);
    EXPECT_EQ(bytes->device, st.st_dev);
    EXPECT_EQ(bytes->inode, st.st_ino);
    EXPECT_EQ(bytes->offset, kMiB);
    EXPECT_EQ(bytes->length, 64 * kMiB);
    EXPECT_EQ(bytes->holderName(), "file-" + std::to_string(major(st.st_dev)) + "-" + std::to_string(minor(st.st_dev)) +
                                       "-" + std::to_string(st.st_ino));
  }
  // The loop from 100 MiB on: the same file, other bytes, to the end.
  const auto past = bytesOf(past_->path()), partition = bytesOf(partition_);
  ASSERT_TRUE(past && partition);
  EXPECT_TRUE(past->sameHolder(*partition));
  EXPECT_EQ(past->offset, 100 * kMiB);
  EXPECT_EQ(past->length, 0u);
  EXPECT_FALSE(past->overlaps(*partition));
  EXPECT_TRUE(past->overlaps(*bytesOf(whole_->path())));
  // A window past a loop's size limit holds no bytes of it.
  EXPECT_FALSE(bytesOf(window_->path(), 64 * kMiB, kMiB));
  EXPECT_TRUE(bytesOf(window_->path(), 63 * kMiB, 4 * kMiB));
  EXPECT_EQ(bytesOf(window_->path(), 63 * kMiB, 4 * kMiB)->length, kMiB);
  // Each bound loop is listed with its bytes.
  size_t listed = 0;
  for (const BackingBytes::Loop& loop : BackingBytes::boundLoops()) {
    if ("/dev/" + loop.name == overLoop_->path() || "/dev/" + loop.name == window_->path()) {
      ++listed;
      EXPECT_TRUE(loop.bytes && loop.bytes->overlaps(*partition)) << loop.name;
    }
  }
  EXPECT_EQ(listed, 2u);
}

// A disk that is no loop and no partition is its own holder.
TEST(BackingBytes, AnotherBlockDeviceIsItsWholeDisk) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  vctest::TempDir dir;
  const std::string image = dir / "plain.img";
  vctest::writeFile(image, std::string(kMiB, '\0'));
  Loop loop(image, {});
  if (loop.path().empty()) GTEST_SKIP() << "no loop device";
  // /dev/zero is a character device: no bytes a window claims.
  const UniqueFd zero(::open("/dev/zero", O_RDONLY | O_CLOEXEC));
  EXPECT_FALSE(BackingBytes::of(zero.get(), 0, 0));
  struct stat st {};
  ASSERT_EQ(::stat(loop.path().c_str(), &st), 0);
  const auto bytes = BackingBytes::ofDevice(st.st_rdev, 0, 0);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->kind, BackingBytes::Kind::file);
}

// Loop devices bound over loop devices, detached from the top down.
struct LoopChain {
  std::vector<std::unique_ptr<Loop>> loops;
  ~LoopChain() {
    while (!loops.empty()) loops.pop_back();
  }
};

// A loop over a node of a loop device made outside /dev is that device, and
// so its file. A chain of loops deeper than the bound cannot be told; held,
// it is in use for the host-use check of a file it lies on, and of no other.
TEST(BackingBytes, NodesOutsideDevAndChainsPastTheBound) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  vctest::TempDir dir;
  const std::string image = dir / "disk.img", other = dir / "other.img", node = dir / "node";
  for (const std::string& file : {image, other}) {
    vctest::writeFile(file, "");
    ASSERT_EQ(::truncate(file.c_str(), 8 * kMiB), 0);
  }
  Loop first(image, {});
  if (first.path().empty()) GTEST_SKIP() << "no loop device";
  struct stat device {}, file {};
  ASSERT_EQ(::stat(first.path().c_str(), &device), 0);
  ASSERT_EQ(::stat(image.c_str(), &file), 0);
  ASSERT_EQ(::mknod(node.c_str(), S_IFBLK | 0600, device.st_rdev), 0);
  Loop overNode(node, {});
  ASSERT_FALSE(overNode.path().empty());
  const auto bytes = bytesOf(overNode.path());
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->kind, BackingBytes::Kind::file);
  EXPECT_EQ(bytes->device, file.st_dev);
  EXPECT_EQ(bytes->inode, file.st_ino);

  LoopChain chain;
  for (std::string below = first.path(); chain.loops.size() <= BackingBytes::kMaxDepth; below = chain.loops.back()->path()) {
    chain.loops.push_back(std::make_unique<Loop>(below, Args{}));
    ASSERT_FALSE(chain.loops.back()->path().empty());
  }
  const std::string top = chain.loops.back()->path();
  EXPECT_TRUE(bytesOf(chain.loops[chain.loops.size() - 2]->path())) << "as deep as the bound";
  EXPECT_FALSE(bytesOf(top)) << "past the bound";
  const auto loops = BackingBytes::boundLoops();
  const auto listed = std::find_if(loops.begin(), loops.end(), [&](const auto& l) { return "/dev/" + l.name == top; });
  ASSERT_NE(listed, loops.end());
  EXPECT_FALSE(listed->bytes);

  const UniqueFd held(::open(top.c_str(), O_RDONLY | O_EXCL | O_CLOEXEC));
  ASSERT_TRUE(held);
  const UniqueFd mine = opened(image), theirs = opened(other);
  std::string why;
  EXPECT_TRUE(vc::WriteClaims::mountedOnHost(mine.get(), 0, 0, &why));
  EXPECT_NE(why.find("cannot be told"), std::string::npos) << why;
  EXPECT_FALSE(vc::WriteClaims::mountedOnHost(theirs.get(), 0, 0, &why)) << why;
}

// A file whose real one its file system hides cannot be told, as an image
// or as a loop's backing file, and says so: an overlay's, by the overlay's
// path (one from its upper folder, one copied up from its lower). The same
// bytes by the overlay's upper folder, a file on tmpfs and a file of root's
// own FUSE file system (whose server holds its bytes) are told. A loop over
// the overlay's file may lie on the real file for the host-use check; once
// no mount shows the overlay (detached), that loop's bytes cannot be told
// either.
TEST(BackingBytes, AFileWhoseRealOneIsHiddenCannotBeTold) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  vctest::TempDir dir;
  for (const char* folder : {"lower", "upper", "work"}) ASSERT_EQ(::mkdir((dir / folder).c_str(), 0700), 0);
  vctest::writeFile(dir / "upper/disk.img", std::string(kMiB, 'U'));
  vctest::writeFile(dir / "lower/low.img", std::string(kMiB, 'L'));
  const std::string volume = dir / "volume.ntfs";
  vctest::writeFile(volume, "");
  ASSERT_EQ(::truncate(volume.c_str(), 16 * kMiB), 0);
  ASSERT_TRUE(run("/usr/sbin/mkntfs", {"-F", "-Q", "-q", volume}).ok());
  Mounted overlay(dir / "merged", "/bin/mount",
                  {"-t", "overlay", "overlay", "-o",
                   "lowerdir=" + dir / "lower" + ",upperdir=" + dir / "upper" + ",workdir=" + dir / "work"});
  Mounted tmpfs(dir / "tmpfs", "/bin/mount", {"-t", "tmpfs", "tmpfs"});
  Mounted fuse(dir / "ntfs", "/usr/bin/ntfs-3g", {volume});
  ASSERT_TRUE(overlay.mounted() && tmpfs.mounted() && fuse.mounted());
  vctest::writeFile(dir / "tmpfs/disk.img", std::string(kMiB, 'T'));
  vctest::writeFile(dir / "ntfs/disk.img", std::string(kMiB, 'N'));
  const struct Case {
    std::string what, path, hiddenBy;
  } cases[] = {
      {"an overlay's file by the overlay's path", dir / "merged/disk.img", "an overlay file system"},
      {"an overlay's lower file by the overlay's path", dir / "merged/low.img", "an overlay file system"},
      {"a FUSE file system's file", dir / "ntfs/disk.img", ""},
      {"the overlay's file by its upper folder", dir / "upper/disk.img", ""},
      {"a file on tmpfs", dir / "tmpfs/disk.img", ""},
  };
  std::vector<std::unique_ptr<Loop>> loops;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string why, loopWhy;
    const UniqueFd file = opened(c.path);
    ASSERT_TRUE(file);
    const auto bytes = BackingBytes::of(file.get(), 0, 0, &why);
    loops.push_back(std::make_unique<Loop>(c.path, Args{}));
    const std::string& loop = loops.back()->path();
    ASSERT_FALSE(loop.empty());
    const auto overLoop = BackingBytes::of(opened(loop).get(), 0, 0, &loopWhy);
    if (c.hiddenBy.empty()) {
      ASSERT_TRUE(bytes) << why;
      EXPECT_TRUE(overLoop && overLoop->overlaps(*bytes)) << loopWhy;
      continue;
    }
    EXPECT_FALSE(bytes);
    EXPECT_NE(why.find("the image lies on " + c.hiddenBy), std::string::npos) << why;
    EXPECT_FALSE(overLoop);
    EXPECT_NE(loopWhy.find(" of " + loop + " lies on " + c.hiddenBy), std::string::npos) << loopWhy;
    EXPECT_NE(loopWhy.find("copy it onto a plain file system"), std::string::npos) << loopWhy;
  }

  const std::string overOverlay = loops.front()->path();
  const UniqueFd real = opened(dir / "upper/disk.img");
  std::string why;
  EXPECT_FALSE(vc::WriteClaims::mountedOnHost(real.get(), 0, 0, &why)) << why;
  {
    // Asked of the loop rather than held: held, it would be in use to every
    // other run's host-use check too.
    const std::vector<BackingBytes::Loop> bound = BackingBytes::boundLoops();
    const auto loop = std::find_if(bound.begin(), bound.end(), [&](const auto& l) { return "/dev/" + l.name == overOverlay; });
    ASSERT_NE(loop, bound.end());
    const auto realBytes = BackingBytes::of(real.get(), 0, 0);
    ASSERT_TRUE(realBytes);
    EXPECT_TRUE(BackingBytes::mayLieOn(*loop, *realBytes, bound));
    EXPECT_NE(loop->why.find("the backing file " + dir / "merged/disk.img" + " of " + overOverlay), std::string::npos)
        << loop->why;
    EXPECT_NE(loop->why.find("lies on an overlay file system"), std::string::npos) << loop->why;
  }
  overlay.detach();
  why.clear();
  EXPECT_FALSE(BackingBytes::of(opened(overOverlay).get(), 0, 0, &why));
  EXPECT_NE(why.find("lies on a file system that none of this computer's mounts shows"), std::string::npos) << why;
}

// A user's FUSE file system may show any file of that user's under a
// number of its own, so its files cannot be told, as images or as a loop's
// backing, and say so. A loop over one may lie on an image for the
// host-use check only when that user may write it (its owner always, as
// they may change its mode; anyone else by its group's or others' bits),
// so that no user's own mount denies another user's images. (The loop is
// not held: held, it would be in use to every other run's check too.)
TEST(BackingBytes, AUsersFuseFileCannotBeToldAndLiesOnlyOnImagesThatUserMayWrite) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  const passwd* account = ::getpwnam("bin");
  if (!account) GTEST_SKIP() << "no user bin";
  const uid_t user = account->pw_uid;
  const gid_t group = account->pw_gid;
  const uid_t other = 65534;
  vctest::TempDir dir;
  const std::string served = dir / "served.img";
  vctest::writeFile(served, std::string(kMiB, 'S'));
  ASSERT_EQ(::chown(served.c_str(), user, group), 0);
  const UsersFuse fuse(served, dir / "view", user);
  if (!fuse.serves()) GTEST_SKIP() << "no FUSE here";
  std::string why;
  EXPECT_FALSE(BackingBytes::of(opened(dir / "view/disk").get(), 0, 0, &why));
  EXPECT_NE(why.find("the image lies on a FUSE file system whose driver user " + std::to_string(user) + " runs"),
            std::string::npos)
      << why;
  Loop overFuse(dir / "view/disk", Args{});
  ASSERT_FALSE(overFuse.path().empty());
  why.clear();
  EXPECT_FALSE(BackingBytes::of(opened(overFuse.path()).get(), 0, 0, &why));
  EXPECT_NE(why.find(" of " + overFuse.path() + " lies on a FUSE file system whose driver user"), std::string::npos) << why;

  const std::vector<BackingBytes::Loop> loops = BackingBytes::boundLoops();
  const auto loop = std::find_if(loops.begin(), loops.end(), [&](const BackingBytes::Loop& l) {
    return "/dev/" + l.name == overFuse.path();
  });
  ASSERT_NE(loop, loops.end());
  EXPECT_FALSE(loop->bytes);
  const struct Image {
    const char* what;
    uid_t owner;
    gid_t group;
    mode_t mode;
    bool mayLieOn;
  } images[] = {
      {"the user's own image, read-only to them", user, group, 0400, true},
      {"another user's image the user may not write", other, other, 0644, false},
      {"another user's image the user's group may write", other, group, 0664, true},
      {"another user's image anyone may write", other, other, 0666, true},
  };
  for (const Image& image : images) {
    SCOPED_TRACE(image.what);
    const std::string path = dir / "image.img";
    vctest::writeFile(path, std::string(kMiB, 'I'));
    ASSERT_EQ(::chown(path.c_str(), image.owner, image.group), 0);
    ASSERT_EQ(::chmod(path.c_str(), image.mode), 0);
    const UniqueFd file = opened(path);
    const auto bytes = BackingBytes::of(file.get(), 0, 0);
    ASSERT_TRUE(bytes);
    const auto writable = [&](uid_t uid) { return vc::UserRights::mayWrite(uid, file.get()); };
    EXPECT_EQ(BackingBytes::mayLieOn(*loop, *bytes, loops, writable), image.mayLieOn);
    EXPECT_TRUE(BackingBytes::mayLieOn(*loop, *bytes, loops)) << "asked of no user, it may lie on any file";
  }
}

// One writer for overlapping windows of one file, whatever names them; the
// claims' files go with the last claim.
TEST_F(SameBytes, OverlappingWindowsHaveOneWriterWhateverNamesThem) {
  const std::string folderPath = dir_ / "devices";
  ASSERT_EQ(::mkdir(folderPath.c_str(), 0700), 0);
  const vc::FolderFd devices = vc::FolderFd::open(folderPath);
  const auto claim = [&](const std::string& path, uint64_t offset, uint64_t length) {
    const UniqueFd fd = opened(path);
    std::string why;
    auto taken = vc::WriteClaims::take(devices, fd.get(), offset, length, &why);
    if (!taken) EXPECT_NE(why.find("already served"), std::string::npos) << why;
    return taken;
  };
  {
    auto first = claim(image_, kMiB, 64 * kMiB);
    ASSERT_TRUE(first);
    EXPECT_FALSE(claim(partition_, 0, 0)) << "the loop's partition";
    EXPECT_FALSE(claim(window_->path(), 0, 0)) << "a loop over the window";
    EXPECT_FALSE(claim(overLoop_->path(), 0, 0)) << "a loop over the loop";
    EXPECT_FALSE(claim(image_, 64 * kMiB, kMiB)) << "the window's last MiB and past it";
    auto past = claim(past_->path(), 0, 0);
    EXPECT_TRUE(past) << "bytes of the file that the first does not reach";
    first.reset();
    EXPECT_TRUE(claim(window_->path(), 0, 0)) << "the window once let go";
  }
  EXPECT_TRUE(vc::FolderFd::namesIn(devices.get()).value_or(std::vector<std::string>{"?"}).empty());
}

// A writer that claims more as it goes (root's monitor, for each tool and
// write of a call) grows its one claim, through any name of its bytes: what
// it holds already meets no refusal from itself, another writer's bytes do,
// another file's bytes are no part of it, and all of it goes at once.
TEST_F(SameBytes, AClaimGrowsOnItsOwnLock) {
  const std::string folderPath = dir_ / "devices";
  ASSERT_EQ(::mkdir(folderPath.c_str(), 0700), 0);
  const vc::FolderFd devices = vc::FolderFd::open(folderPath);
  const UniqueFd disk = opened(whole_->path()), partition = opened(partition_);
  std::string why;
  auto mine = vc::WriteClaims::take(devices, disk.get(), 0, kMiB, &why);
  ASSERT_TRUE(mine) << why;
  EXPECT_TRUE(vc::WriteClaims::take(devices, opened(window_->path()).get(), 0, 0, &why)) << "the partition, not claimed yet: " << why;
  EXPECT_TRUE(mine->extend(partition.get(), 0, 0, &why)) << why;
  EXPECT_TRUE(mine->extend(disk.get(), 0, 2 * kMiB, &why)) << "its own bytes again: " << why;
  EXPECT_FALSE(vc::WriteClaims::take(devices, opened(window_->path()).get(), 0, 0, &why)) << "the partition, claimed now";
  auto theirs = vc::WriteClaims::take(devices, opened(past_->path()).get(), 0, kMiB, &why);
  ASSERT_TRUE(theirs) << why;
  EXPECT_FALSE(mine->extend(disk.get(), 100 * kMiB, kMiB, &why)) << "another writer's bytes";
  EXPECT_NE(why.find("in use"), std::string::npos) << why;
  const std::string other = dir_ / "other.img";
  vctest::writeFile(other, std::string(kMiB, '\0'));
  EXPECT_FALSE(mine->extend(opened(other).get(), 0, 0, &why)) << "another file's bytes";
  mine.reset();
  EXPECT_TRUE(vc::WriteClaims::take(devices, opened(window_->path()).get(), 0, 0, &why)) << why;
}

}  // namespace
