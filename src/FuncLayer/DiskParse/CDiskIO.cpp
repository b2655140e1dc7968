/*
 * Resolves a path to a backing file or device and a byte window, then moves whole blocks inside
 * that window through one descriptor. Reads, writes, seeks and size queries open the descriptor on
 * demand through resolve and openTarget. Read and Write pass through padded, which rounds up to
 * blocks and advances position_, and then transfer, which clips to the window and loops until the
 * bytes are moved. Written bytes set unflushed_, which Close and DiskSync act on. The first failed
 * write and the first failed read are kept across reopens.
 */
#include "FuncLayer/DiskParse/CDiskIO.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <limits>
#include <utility>
#include <vector>

#include "FuncLayer/Log/OcLog.h"
#include "Platform/DiskEvents.h"
#include "Platform/MainThreadWatch.h"

namespace {

constexpr uint32_t kDefaultBlockSize = 512;
// A single padded transfer stays below 2 GiB.
constexpr uint64_t kMaxTransfer = std::numeric_limits<int32_t>::max();

const char kSharedLockWarning[] =
    "Warning: Devices opened with shared lock will not have their partition table automatically reloaded!";

// Moves i past a run of digits and answers whether there was at least one, so "disk" and "disk2s"
// both fail where a number is required.
bool skipDigits(std::string_view s, size_t& i) {
  const size_t start = i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  return i > start;
}

// Names of the simulated Mac's devices ("diskN", "diskNsM", with or without
// "/dev/" and "r"); never opened as host paths. Anything else, "disk.img"
// included, is a path.
bool isMacDeviceName(std::string_view path) {
  // "/dev/rdisk2s1" loses "/dev/" and then "r"; the digits after "disk" take i from 4 to 5, the
  // "s" follows, and the last digits end the text, so it is a device name. "disk2s1.img" has text
  // left over and counts as a path.
  if (path.rfind("/dev/", 0) == 0) path.remove_prefix(5);
  if (path.rfind("r", 0) == 0) path.remove_prefix(1);
  if (path.rfind("disk", 0) != 0) return false;
  size_t i = 4;
  if (!skipDigits(path, i)) return false;
  if (i == path.size()) return true;
  return path[i++] == 's' && skipDigits(path, i) && i == path.size();
}


}  // namespace

CDiskIO::CDiskIO(const vc::DeviceNodes* nodes) : nodes_(nodes) {}

CDiskIO::CDiskIO(const std::string& path, const vc::DeviceNodes* nodes) : nodes_(nodes) {
  OpenForRead(path);
  geometry.u32Cylinders = 0;
  geometry.u32TracksPerCylinder = GetNumHeads();
  geometry.u32SectorsPerTrack = GetNumSecsPerTrack();
  // Stored before GetDiskSize runs, which then divides by this value. After a failed open both
  // fields are 0, which the getters take as not cached.
  geometry.u32BytesPerSector = GetBlockSize();
  int error = 0;
  // The error value is ignored because GetDiskSize also sets -1 for a plain file whose size it did
  // find.
  geometry.u64TotalSectors = GetDiskSize(&error);
}

CDiskIO::CDiskIO(const GeometryInfo& info, const vc::DeviceNodes* nodes) : geometry(info), nodes_(nodes) {}

CDiskIO::~CDiskIO() { Close(); }

int CDiskIO::OpenForRead(const std::string& path) {
  // Asking again for the path already open for reading keeps the descriptor and position_. Any
  // other case goes on below and starts at byte 0.
  if (isOpen && !isWritable && (path == devicePath || path == requestedPath)) return isOpen;
  if (isOpen) Close();
  requestedPath = path;
  MakeRealName();
  position_ = 0;
  oddSizeReported_ = false;
  return OpenForRead();
}

int CDiskIO::OpenForRead() {
  if (isOpen && !isWritable) return isOpen;
  if (isOpen) Close();
  int err = 0;
  std::optional<Target> t = resolve(&err);
  if (t) {
    target_ = *t;
    if (openTarget(O_RDONLY, false)) {
      isOpen = 1;
      isWritable = 0;
      return isOpen;
    }
    err = errno;
  }
  reportReadOpenFailure(err);
  return 0;
}

void CDiskIO::reportReadOpenFailure(int err) {
  std::string text = "Problem opening " + devicePath + " for reading! Error is " + std::to_string(err) + ".";
  if (err == EACCES) text += " You must run this program as root or use sudo!";
  if (err == ENOENT) text += " The specified file does not exist!";
  OcLog::Error(text);
  // With the names cleared, later opens without a path fail in resolve until a caller gives a path
  // again.
  requestedPath.clear();
  devicePath.clear();
  isOpen = 0;
  isWritable = 0;
}

int CDiskIO::OpenForWrite(const std::string& path) {
  if (isOpen && isWritable && (path == devicePath || path == requestedPath)) return 1;
  requestedPath = path;
  MakeRealName();
  position_ = 0;
  oddSizeReported_ = false;
  if (!OpenForWrite()) {
    requestedPath.clear();
    devicePath.clear();
  }
  return isOpen;
}

int CDiskIO::OpenForWrite() {
  if (isOpen && isWritable) return 1;
  Close();
  OcLog::Info(kSharedLockWarning);
  int err = 0;
  std::optional<Target> t = resolve(&err);
  // A window marked as not writable is refused before anything is opened. A failure in this
  // overload keeps devicePath, so a later Read can still open the same target.
  bool ok = t && t->writable;
  if (ok) {
    target_ = *t;
    ok = openTarget(O_WRONLY, true);
  }
  isOpen = ok ? 1 : 0;
  isWritable = isOpen;
  return isOpen;
}

int CDiskIO::OpenForWrite2() {
  if (isOpen && isWritable) return 1;
  Close();
  int err = 0;
  std::optional<Target> t = resolve(&err);
  bool ok = false;
  if (t && t->writable) {
    target_ = *t;
    // Only a plain path may be created; a backing file named by the nodes must already exist.
    ok = openTarget(O_WRONLY | (t->fromNodes ? 0 : O_CREAT), true);
    if (!ok) {
      OcLog::Info(kSharedLockWarning);
      ok = openTarget(O_WRONLY, true) && ::flock(fd, LOCK_SH | LOCK_NB) == 0;
      // Close left fd at -1, so a descriptor here means that the open worked and the lock was
      // refused. It must not leak.
      if (!ok && fd >= 0) {
        ::close(fd);
        fd = -1;
      }
    }
  }
  isOpen = ok ? 1 : 0;
  isWritable = isOpen;
  return isOpen;
}

void CDiskIO::Close() {
  // The flush needs the descriptor, so it comes before the close. target_ stays set after the
  // close, which lets the announcement at the end still name the machine's folder.
  flushWritten();
  const bool written = isOpen && isWritable;
  if (isOpen && fd >= 0 && ::close(fd) != 0) {
    OcLog::Warn("Warning! Problem closing file!");
    if (written) noteWriteError(errno);
  }
  fd = -1;
  deviceReader_.reset();
  isOpen = 0;
  isWritable = 0;
  // Bytes written to a disk of the machine: whoever watches its disks (the
  // device monitor) looks again, as the system does after a raw write.
  if (std::exchange(wroteToDevice_, false) && !target_.machineFolder.empty()) {
    vc::DiskEvents::announceChange(target_.machineFolder);
  }
}

void CDiskIO::MakeRealName() { devicePath = requestedPath; }

// Known device names win over host paths. A name such as "/dev/disk9" that the nodes do not know
// is refused with ENOENT, while "disk.img" becomes a target with offset 0, no length and a block
// size still to be asked for.
std::optional<CDiskIO::Target> CDiskIO::resolve(int* err) const {
  *err = ENOENT;
  if (devicePath.empty()) return std::nullopt;
  if (nodes_) {
    if (std::optional<vc::DeviceWindow> w = nodes_->resolve(devicePath)) {
      Target t;
      t.backingPath = w->backingPath;
      t.machineFolder = w->machineFolder;
      t.offset = w->offset;
      t.length = w->length;
      t.blockSize = w->blockSize;
      t.writable = w->writable;
      t.fromNodes = true;
      return t;
    }
  }
  if (isMacDeviceName(devicePath)) return std::nullopt;
  Target t;
  t.backingPath = devicePath;
  return t;
}

bool CDiskIO::openTarget(int flags, bool forWrite) {
  vc::MainThreadWatch::note("open " + target_.backingPath);
  int fdNew = ::open(target_.backingPath.c_str(), flags | O_CLOEXEC, 0644);
  if (fdNew < 0) return false;
  struct stat st {};
  // A directory can be opened read-only, so it has to be turned away here. errno is set after the
  // close, which could change it.
  if (::fstat(fdNew, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fdNew);
    errno = EISDIR;
    return false;
  }
  // Only fstat tells what was opened, so the first open goes without O_EXCL. A plain file never
  // gets that flag: together with O_CREAT it would refuse an image that already exists.
  isBlockDevice_ = S_ISBLK(st.st_mode);
  if (isBlockDevice_ && forWrite) {
    // Reopen exclusively: the kernel refuses while anything on it is mounted.
    ::close(fdNew);
    fdNew = ::open(target_.backingPath.c_str(), flags | O_CLOEXEC | O_EXCL);
    if (fdNew < 0) return false;
  }
  fd = fdNew;
  return true;
}

int CDiskIO::GetNumHeads() {
  return geometry.u32TracksPerCylinder ? static_cast<int>(geometry.u32TracksPerCylinder) : 255;
}

int CDiskIO::GetNumSecsPerTrack() {
  return geometry.u32SectorsPerTrack ? static_cast<int>(geometry.u32SectorsPerTrack) : 63;
}

int CDiskIO::GetBlockSize() {
  // A cached size wins, then the window's own, then the device's answer. 0 means that the target
  // could not be opened, and callers test for it before they divide.
  if (geometry.u32BytesPerSector) return static_cast<int>(geometry.u32BytesPerSector);
  if (!isOpen) OpenForRead();
  if (!isOpen) return 0;
  if (target_.blockSize) return static_cast<int>(target_.blockSize);
  if (!isBlockDevice_) return kDefaultBlockSize;  // a plain file has no sector size
  int size = 0;
  if (::ioctl(fd, BLKSSZGET, &size) == 0 && size > 0) return size;
  int err = errno;
  // These two errors mean that the device does not know the request, so the default is used
  // without a log line.
  if (err != ENOTTY && err != EINVAL) {
    OcLog::Error("Error " + std::to_string(err) + " when determining sector size of " + devicePath +
                 "! Setting sector size to " + std::to_string(kDefaultBlockSize));
  }
  return kDefaultBlockSize;
}

int CDiskIO::GetPhysBlockSize() {
  if (!isOpen) OpenForRead();
  return 0;
}

uint64_t CDiskIO::GetDiskSize(int* error) {
  if (error) *error = 0;
  if (geometry.u64TotalSectors) return geometry.u64TotalSectors;
  if (!isOpen) OpenForRead();
  if (!isOpen) return 0;
  int block = GetBlockSize();
  if (block <= 0) return 0;
  // The answer counts blocks, not bytes: a window of 1048576 bytes with blocks of 4096 gives 256.
  if (target_.length) return *target_.length / static_cast<uint64_t>(block);
  if (isBlockDevice_) {
    uint64_t bytes = 0;
    if (::ioctl(fd, BLKGETSIZE64, &bytes) == 0 && bytes > 0) return bytes / static_cast<uint64_t>(block);
  }
  // Plain files have no device size: fall back to the file size.
  if (error) *error = -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0) return 0;
  uint64_t size = static_cast<uint64_t>(st.st_size);
  // The count below is in units of 512 and rounds down: a file of 1000 bytes gives 1 and leaves
  // out its last 488 bytes. The error value of -1 stands beside a usable count here.
  if (size % kDefaultBlockSize != 0 && !oddSizeReported_) {
    oddSizeReported_ = true;
    OcLog::Warn("Warning: File size of " + devicePath + " is not a multiple of 512 bytes! Misbehavior is likely!");
  }
  return size / kDefaultBlockSize;
}

// No value means no fixed end, as for a plain file: writes may make it grow, and reads stop where
// the file does.
std::optional<uint64_t> CDiskIO::boundBytes() const {
  if (target_.length) return target_.length;
  if (isBlockDevice_) {
    uint64_t bytes = 0;
    if (::ioctl(fd, BLKGETSIZE64, &bytes) == 0) return bytes;
  }
  return std::nullopt;
}

int CDiskIO::Seek(uint64_t block) {
  int result = 1;
  if (!isOpen) result = OpenForRead();
  if (!isOpen) return 0;
  uint64_t size = static_cast<uint64_t>(GetBlockSize());
  // Dividing the largest value by the block size shows whether the product below would overflow,
  // without computing it.
  if (size == 0 || block > std::numeric_limits<uint64_t>::max() / size) return 0;
  uint64_t offset = block * size;
  std::optional<uint64_t> bound = boundBytes();
  // An offset equal to the bound is allowed: the seek to the very end succeeds, and a read there
  // returns 0 bytes.
  if (bound && offset > *bound) return 0;
  position_ = offset;
  return result;
}

int CDiskIO::Seek2(uint64_t block) {
  // Opening for writing has to come first, since Seek would open a closed object for reading.
  int result = OpenForWrite();
  if (!isOpen) return 0;
  return Seek(block) ? result : 0;
}

int64_t CDiskIO::transfer(bool write, uint64_t byteOffset, void* buffer, uint64_t length) {
  std::optional<uint64_t> bound = boundBytes();
  if (bound) {
    // Reading at or past the end is a normal end of data and gives 0, but a write that has no room
    // at all is an error. One that starts inside the window is cut at its end and reports fewer
    // bytes.
    if (byteOffset >= *bound) return write && length ? -1 : 0;
    length = std::min(length, *bound - byteOffset);
  }
  // The file offsets must not wrap past the largest one to the file's start.
  constexpr uint64_t kMaxOffset = std::numeric_limits<off_t>::max();
  // Each test subtracts only what the tests before it have shown to fit, so none of these
  // differences can wrap below zero.
  if (target_.offset > kMaxOffset || byteOffset > kMaxOffset - target_.offset ||
      length > kMaxOffset - target_.offset - byteOffset)
    return -1;
  auto* p = static_cast<char*>(buffer);
  uint64_t done = 0;
  while (done < length) {
    off_t at = static_cast<off_t>(target_.offset + byteOffset + done);
    ssize_t n = write ? ::pwrite(fd, p + done, length - done, at) : readPiece(p + done, length - done, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (write) noteWriteError(errno);
      else noteReadError(errno);
      // Bytes moved before the failure are still reported, so a caller sees a short count; the
      // error itself is already noted.
      return done ? static_cast<int64_t>(done) : -1;
    }
    if (n == 0) break;
    done += static_cast<uint64_t>(n);
    // Set as soon as one piece is written, so that a transfer failing later still gets its flush
    // and its announcement.
    if (write) unflushed_ = true;
    if (write && target_.fromNodes) wroteToDevice_ = true;
  }
  return static_cast<int64_t>(done);
}

ssize_t CDiskIO::readPiece(char* into, size_t length, off_t at) {
  if (!deviceReads_) return ::pread(fd, into, length, at);
  // The reader belongs to the current descriptor. Close drops it, and the first read after a
  // reopen makes a new one.
  if (!deviceReader_) {
    int err = 0;
    deviceReader_ = vc::DeviceReader::of(fd, &err);
    if (!deviceReader_) {
      OcLog::Error("the disk " + devicePath + " cannot be read past the cache: " + std::strerror(err));
      // Set after the log call, which may change errno; transfer takes the cause of the failure
      // from it.
      errno = err;
      return -1;
    }
  }
  return static_cast<ssize_t>(deviceReader_->read(static_cast<uint64_t>(at), into, length));
}

// Moves `length` bytes at the position as whole blocks; the padding of a
// write is zeros. Answers `length` only when every padded byte moved.
int64_t CDiskIO::padded(bool write, void* buffer, uint64_t length) {
  uint64_t block = static_cast<uint64_t>(GetBlockSize());
  if (block == 0) return 0;
  if (write && length == 0) return 0;  // padding nothing would zero a whole block
  // With blocks of 512, a length of 700 gives 2 blocks and a total of 1024. The transfer then goes
  // through scratch, 700 bytes reach the caller on a read, and position_ moves on by 1024, so the
  // next call starts on a block boundary.
  uint64_t blocks = length <= block ? 1 : (length + block - 1) / block;
  if (blocks > kMaxTransfer / block) return -1;
  uint64_t total = blocks * block;
  int64_t got = 0;
  if (total == length) {
    got = transfer(write, position_, buffer, total);
  } else {
    std::vector<char> scratch(total, 0);
    if (write) std::memcpy(scratch.data(), buffer, length);
    got = transfer(write, position_, scratch.data(), total);
    if (!write && length) std::memcpy(buffer, scratch.data(), length);
  }
  if (got < 0) return -1;
  position_ += static_cast<uint64_t>(got);
  if (static_cast<uint64_t>(got) == total) return static_cast<int64_t>(length);
  return static_cast<int64_t>(std::min<uint64_t>(static_cast<uint64_t>(got), length));
}

int64_t CDiskIO::Read(void* buffer, uint64_t length) {
  // The overload without a path leaves position_ alone, so a change from writing to reading goes
  // on at the same byte. It closes the writable descriptor first, which flushes what was written.
  if (!isOpen || isWritable) OpenForRead();
  if (!isOpen) return 0;
  return padded(false, buffer, length);
}

int64_t CDiskIO::Write(void* buffer, uint64_t length) {
  if (!isOpen || !isWritable) OpenForWrite();
  if (!isOpen) return 0;
  return padded(true, buffer, length);
}

int64_t CDiskIO::ReadAt(uint64_t block, void* buffer, uint64_t length) {
  // -1 covers both a target that cannot be opened and a block past the end of the window.
  if (!Seek(block)) return -1;
  return Read(buffer, length);
}

int64_t CDiskIO::WriteAt(uint64_t block, const void* buffer, uint64_t length) {
  if (!Seek2(block)) return -1;
  // padded() copies a short write into scratch, and a whole-block write is
  // only read from, so the cast does not let the buffer change.
  return Write(const_cast<void*>(buffer), length);
}

int CDiskIO::ZeroRange(uint64_t byteOffset, uint64_t length) {
  if (!OpenForWrite()) return -1;
  std::optional<uint64_t> bound = boundBytes();
  struct stat st {};
  // A regular file is bounded by its present size, so a range past its end is refused instead of
  // being punched to no effect.
  if (!bound && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) bound = static_cast<uint64_t>(st.st_size);
  if (!bound || byteOffset > *bound || length > *bound - byteOffset) return -1;
  if (length == 0) return 0;
  const uint64_t at = target_.offset + byteOffset;
  int result = -1;
  if (isBlockDevice_) {
    // The device address counts, not the offset in the window: byte 4096 of a partition starting
    // at 1048576 is 1052672, which is 2056 times 512.
    if (at % 512 != 0 || length % 512 != 0) return -1;
    uint64_t range[2] = {at, length};
    ::ioctl(fd, BLKSECDISCARD, range);  // not every device has it; the zeroing below decides
    result = ::ioctl(fd, BLKZEROOUT, range) == 0 ? 0 : -1;
  } else {
    // Keeping the size means that a hole reaching the end of the image does not shorten it.
    result = ::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(at),
                         static_cast<off_t>(length)) == 0 ? 0 : -1;
  }
  // Zeroing counts as a write: it needs the same flush before the close and the same announcement
  // to the machine.
  if (result == 0) unflushed_ = true;
  if (result == 0 && target_.fromNodes) wroteToDevice_ = true;
  return result;
}

int CDiskIO::DiskSync() {
  if (!isOpen) OpenForRead();
  // With nothing to flush, the answer still reports a write that failed earlier.
  if (!isOpen) return writeError_ ? -1 : 0;
  // A descriptor that wrote nothing still flushes: on a block device the
  // device's cache holds what earlier descriptors of ours wrote.
  if (::fsync(fd) != 0 && (isWritable || errno != EINVAL)) noteWriteError(errno);
  unflushed_ = false;
  OcLog::Warn("Warning: The kernel may continue to use old or deleted partitions. You should reboot or remove the drive.");
  if (isBlockDevice_) dropCachedBlocks();
  return writeError_ ? -1 : 0;
}

// Later readers (a check of what was written, another program) then read
// the device, not our cache. Whoever holds the descriptor may ask this,
// where BLKFLSBUF needs CAP_SYS_ADMIN; the pages are clean after the flush,
// so nothing unwritten is lost. A drop that does not happen is no failed
// write: it is only logged.
void CDiskIO::dropCachedBlocks() {
  if (const int err = ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED); err != 0) {
    OcLog::Info("the cached blocks of " + devicePath + " were not dropped: " + std::strerror(err));
  }
}

void CDiskIO::flushWritten() {
  if (!unflushed_ || fd < 0) return;
  // Cleared before the flush, so a failed one is not tried again; the failure lives on in
  // writeError_.
  unflushed_ = false;
  if (::fsync(fd) != 0) noteWriteError(errno);
}

void CDiskIO::noteWriteError(int err) {
  // Later errors do not replace the first. An err of 0 is stored as EIO, because 0 in this field
  // means that nothing failed.
  if (writeError_ == 0) writeError_ = err ? err : EIO;
}

void CDiskIO::ReadFromDevice(bool on) {
  deviceReads_ = on;
  // Dropped on either change, so the next read past the cache builds a reader for the descriptor
  // then open.
  deviceReader_.reset();
}

void CDiskIO::noteReadError(int err) {
  if (readError_ == 0) readError_ = err ? err : EIO;
}

std::string CDiskIO::ReadErrorText() const {
  return std::string("the disk could not be read: ") + std::strerror(readError_ ? readError_ : EIO);
}

std::string CDiskIO::WriteErrorText() const {
  return std::string("the disk did not take a write: ") + std::strerror(writeError_ ? writeError_ : EIO);
}
