// vc-lying-disk IMAGE FOLDER FROM LENGTH [unreadable]
//
// A disk that takes writes and flushes but keeps its old bytes in one range,
// as counterfeit flash drives do: the bytes of IMAGE, served through FUSE as
// the one file FOLDER/disk, every read and write passed on at once (the
// kernel keeps no pages of it), until FOLDER is unmounted or the program is
// ended. A write is answered as taken, but what falls in [FROM, FROM +
// LENGTH) never reaches IMAGE. LENGTH 0: an honest disk. A loop device over
// FOLDER/disk is then a block device whose cache and bytes can differ.
// With "unreadable" the range is a worn one instead: writes there reach
// IMAGE, and every read that touches it fails with EIO.
//
// It runs in the foreground; FOLDER/disk has IMAGE's size once it serves.
#define FUSE_USE_VERSION 312

#include <fcntl.h>
#include <fuse3/fuse.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char kName[] = "/disk";

struct Disk {
  int fd = -1;
  uint64_t size = 0;
  uint64_t from = 0, length = 0;  // the range whose writes are dropped, or whose reads fail
  bool unreadable = false;
};

Disk disk;

int getattrOp(const char* path, struct stat* st, fuse_file_info*) {
  std::memset(st, 0, sizeof *st);
  if (std::strcmp(path, "/") == 0) {
    st->st_mode = S_IFDIR | 0700;
    st->st_nlink = 2;
    return 0;
  }
  if (std::strcmp(path, kName) != 0) return -ENOENT;
  st->st_mode = S_IFREG | 0600;
  st->st_nlink = 1;
  st->st_size = static_cast<off_t>(disk.size);
  return 0;
}

int openOp(const char* path, fuse_file_info* fi) {
  if (std::strcmp(path, kName) != 0) return -ENOENT;
  fi->direct_io = 1;  // no page of the file in the kernel: every read asks here
  return 0;
}

// [start, start + n) shares a byte with the range.
bool touchesRange(uint64_t start, uint64_t n) { return n && start < disk.from + disk.length && disk.from < start + n; }

int readOp(const char*, char* buf, size_t size, off_t offset, fuse_file_info*) {
  if (offset < 0 || static_cast<uint64_t>(offset) >= disk.size) return 0;
  size = static_cast<size_t>(std::min<uint64_t>(size, disk.size - static_cast<uint64_t>(offset)));
  if (disk.unreadable && touchesRange(static_cast<uint64_t>(offset), size)) return -EIO;
  for (size_t done = 0; done < size;) {
    const ssize_t n = ::pread(disk.fd, buf + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -errno;
    if (n == 0) {
      std::memset(buf + done, 0, size - done);
      break;
    }
    done += static_cast<size_t>(n);
  }
  return static_cast<int>(size);
}

// [at, at + n) of IMAGE written from `buf`.
int writeThrough(const char* buf, uint64_t at, size_t n) {
  for (size_t done = 0; done < n;) {
    const ssize_t w = ::pwrite(disk.fd, buf + done, n - done, static_cast<off_t>(at + done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return w < 0 ? -errno : -EIO;
    done += static_cast<size_t>(w);
  }
  return 0;
}

int writeOp(const char*, const char* buf, size_t size, off_t offset, fuse_file_info*) {
  if (offset < 0 || static_cast<uint64_t>(offset) + size > disk.size) return -ENOSPC;
  if (disk.unreadable) {
    const int r = writeThrough(buf, static_cast<uint64_t>(offset), size);
    return r == 0 ? static_cast<int>(size) : r;
  }
  const uint64_t start = static_cast<uint64_t>(offset), end = start + size;
  const uint64_t lieStart = std::clamp(disk.from, start, end), lieEnd = std::clamp(disk.from + disk.length, start, end);
  // Before the range, and after it: kept. Inside it: answered, and dropped.
  if (int r = writeThrough(buf, start, static_cast<size_t>(lieStart - start)); r != 0) return r;
  if (int r = writeThrough(buf + (lieEnd - start), lieEnd, static_cast<size_t>(end - lieEnd)); r != 0) return r;
  return static_cast<int>(size);
}

int fsyncOp(const char*, int, fuse_file_info*) { return ::fsync(disk.fd) == 0 ? 0 : -errno; }
int flushOp(const char*, fuse_file_info*) { return 0; }

int readdirOp(const char*, void* buf, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags) {
  fill(buf, ".", nullptr, 0, fuse_fill_dir_flags(0));
  fill(buf, "..", nullptr, 0, fuse_fill_dir_flags(0));
  fill(buf, kName + 1, nullptr, 0, fuse_fill_dir_flags(0));
  return 0;
}

void* initOp(fuse_conn_info*, fuse_config* cfg) {
  cfg->direct_io = 1;
  cfg->kernel_cache = 0;
  return nullptr;
}

bool number(const char* text, uint64_t& out) {
  char* end = nullptr;
  errno = 0;
  out = std::strtoull(text, &end, 10);
  return errno == 0 && end && *end == '\0' && end != text;
}

}  // namespace

int main(int argc, char** argv) {
  const bool modeOk = argc == 5 || (argc == 6 && std::strcmp(argv[5], "unreadable") == 0);
  if (!modeOk || !number(argv[3], disk.from) || !number(argv[4], disk.length)) {
    std::fprintf(stderr, "usage: vc-lying-disk IMAGE FOLDER FROM LENGTH [unreadable]\n");
    return 2;
  }
  disk.unreadable = argc == 6;
  disk.fd = ::open(argv[1], O_RDWR | O_CLOEXEC);
  struct stat st {};
  if (disk.fd < 0 || ::fstat(disk.fd, &st) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  disk.size = static_cast<uint64_t>(st.st_size);
  fuse_operations ops{};
  ops.getattr = getattrOp;
  ops.open = openOp;
  ops.read = readOp;
  ops.write = writeOp;
  ops.fsync = fsyncOp;
  ops.flush = flushOp;
  ops.readdir = readdirOp;
  ops.init = initOp;
  std::vector<std::string> argText = {"vc-lying-disk", "-o", "fsname=vc-lying-disk"};
  std::vector<char*> args;
  for (auto& a : argText) args.push_back(a.data());
  fuse_args fa = FUSE_ARGS_INIT(static_cast<int>(args.size()), args.data());
  fuse* f = fuse_new(&fa, &ops, sizeof ops, nullptr);
  fuse_opt_free_args(&fa);
  if (!f || fuse_mount(f, argv[2]) != 0) {
    std::fprintf(stderr, "vc-lying-disk: cannot serve %s\n", argv[2]);
    return 1;
  }
  fuse_set_signal_handlers(fuse_get_session(f));
  const int r = fuse_loop(f);
  fuse_remove_signal_handlers(fuse_get_session(f));
  fuse_unmount(f);
  fuse_destroy(f);
  return r == 0 ? 0 : 1;
}
