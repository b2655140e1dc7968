// BackingBytes: the bytes a window of a disk reaches, named by what holds
// them, not by the name that reached them. A volume is its bytes: two names
// of the same bytes (two loop devices over one file, a loop device over an
// image and the image itself, a partition and its whole disk) must meet in
// one writer's claim and in the host-use check.
//
// - an image file: its inode (the device holding it and its number);
// - a partition: its whole disk, from the partition's start, within its size;
// - a loop device: its backing file from the loop's offset, within its size
//   limit; a loop over a block device (another loop, a partition of one, a
//   disk) is followed on to what that holds, at most kMaxDepth deep;
// - any other block device: the whole disk, by its number.
//
// Bytes past that depth cannot be told, nor those of a file on a file system
// that hides the real file holding them (an overlay, a user's FUSE file
// system: RealFile), as an
// image or as a loop's backing file; no caller takes them as "no overlap":
// a claim and an attach refuse them, and the host-use check asks mayLieOn()
// of a loop whose bytes they are.
//
// Only devices are opened (a loop device's node in /dev, to ask it its
// status), never a path of a user's: a loop's backing is known by what the
// kernel's loop status reports (its file system by the mounts this process
// sees), a file by its inode and a block device by its number (lo_rdevice),
// whatever node it was bound through.
//
// Threads: any; the calls are plain system calls.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vc {

struct BackingBytes {
  static constexpr int kMaxDepth = 8;
  enum class Kind { file, disk };

  Kind kind = Kind::disk;
  dev_t device = 0;  // a file: the device that holds it; a disk: the whole disk's number
  ino_t inode = 0;   // a file's inode number (0 for a disk)
  uint64_t offset = 0;
  uint64_t length = 0;  // 0: to the end, however far that is
  // Where the kernel says the last loop's backing file lies (for messages,
  // and for finding the machine whose image it is); "" otherwise.
  std::string backingFile;

  // The bytes [offset, offset + length) (length 0: to the end) of the
  // image file or block device open as `fd`; nothing when they cannot be
  // told (a loop device gone, a window past a loop's or partition's end, a
  // chain deeper than kMaxDepth, a file whose real one is hidden). For the
  // last, `why` (when given) says what hides it, as a sentence a user can
  // act on ("the image lies on an overlay file system, …").
  static std::optional<BackingBytes> of(int fd, uint64_t offset, uint64_t length, std::string* why = nullptr);
  // The same for the block device numbered `rdev` (a loop device's node is
  // opened to ask its status).
  static std::optional<BackingBytes> ofDevice(dev_t rdev, uint64_t offset, uint64_t length, std::string* why = nullptr);

  // A bound loop device and all of its bytes (below).
  struct Loop;
  // Every loop device bound to a file or a device now, those whose bytes
  // cannot be told among them.
  static std::vector<Loop> boundLoops();
  // Whether the bound loop `loop`, whatever its depth, may lie on bytes of
  // `holder` (a file, or a whole disk): each loop on its way down is asked
  // only what it lies on directly, windows aside, for at most as many loops
  // as `loops` lists. True when any step cannot be told; a hidden backing
  // file may be any file's bytes, and no disk's (the file system it lies
  // on, mounted from a disk, holds that disk); one on a user's FUSE file
  // system, only those of a file that user may write (`writableBy`, asked
  // with the user; without it, any file).
  static bool mayLieOn(const Loop& loop, const BackingBytes& holder, const std::vector<Loop>& loops,
                       const std::function<bool(uid_t)>& writableBy = nullptr);

  // The kernel's name for the block device `rdev` ("sdb1", "loop3"); "" when
  // it has none that is one word.
  static std::string nodeName(dev_t rdev);
  // The node "/dev/<name>" opened read-only without waiting, only while it
  // is the block device `rdev`; -1 otherwise.
  static int openNode(dev_t rdev, const std::string& name);

  // Both are bytes of one file or of one disk.
  bool sameHolder(const BackingBytes& other) const;
  // Both hold some byte in common.
  bool overlaps(const BackingBytes& other) const;
  // A name for the holder, fit for a file name: "8-16" (a disk's major and
  // minor), "file-253-1-4711" (a file's device and inode).
  std::string holderName() const;
};

struct BackingBytes::Loop {
  std::string name;  // "loop3"
  dev_t rdev = 0;
  std::optional<BackingBytes> bytes;  // nothing: they cannot be told
  std::string why;                    // then, what hides its backing file; "" for any other reason
};

}  // namespace vc
