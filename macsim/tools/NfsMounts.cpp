// mount and umount: the network mounts of the simulated Mac.
//
// The machine's disks are mounted by diskutil; these two tools only keep the
// NFS mounts that the NTFS write service makes. Nothing is mounted on the
// host: a mount is a line in <machine>/nfsmounts ("source<TAB>folder"),
// changed under <machine>/nfsmounts.lock and replaced whole; the line of
// each unmount is also appended to <machine>/nfsunmounts, so the server of an
// export learns that its mount came and went even between two looks.
//
//   mount                                   lists the machine's mounts
//   mount -t nfs [-o OPTIONS] HOST:PATH DIR  records an NFS mount on DIR
//   umount [-f] DIR                          drops the mount on DIR
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "model/FileLock.h"
#include "tools/Tools.h"

namespace macsim {
namespace {

struct NfsMount {
  std::string source;
  std::string folder;
  std::string options;
};

std::string tableFile(const ToolContext& ctx) { return ctx.store().root() + "/nfsmounts"; }

std::vector<NfsMount> readTable(const ToolContext& ctx) {
  std::vector<NfsMount> mounts;
  std::ifstream in(tableFile(ctx));
  std::string line;
  while (std::getline(in, line)) {
    auto tab = line.find('\t');
    if (tab == std::string::npos) continue;
    auto tab2 = line.find('\t', tab + 1);
    mounts.push_back({line.substr(0, tab), line.substr(tab + 1, tab2 == std::string::npos ? std::string::npos : tab2 - tab - 1),
                      tab2 == std::string::npos ? std::string() : line.substr(tab2 + 1)});
  }
  return mounts;
}

bool writeTable(const ToolContext& ctx, const std::vector<NfsMount>& mounts) {
  std::string text;
  for (const auto& m : mounts) text += m.source + "\t" + m.folder + "\t" + m.options + "\n";
  std::string tmp = tableFile(ctx) + ".new";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size()) && ::fsync(fd) == 0;
  ::close(fd);
  return ok && ::rename(tmp.c_str(), tableFile(ctx).c_str()) == 0;
}

bool safeText(const std::string& s) { return s.find_first_of("\t\n") == std::string::npos && !s.empty(); }

int listMounts(ToolContext& ctx) {
  FileLock lock(tableFile(ctx) + ".lock", FileLock::Mode::Shared);
  for (const auto& m : readTable(ctx)) ctx.out(m.source + " on " + m.folder + " (nfs)\n");
  return 0;
}

int addMount(ToolContext& ctx, const std::string& source, const std::string& folder, const std::string& options) {
  if (!safeText(source) || !safeText(folder) || options.find_first_of("\t\n") != std::string::npos ||
      source.find(':') == std::string::npos) {
    ctx.err("mount: bad source or mount point\n");
    return 1;
  }
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    ctx.err("mount: " + folder + ": No such file or directory\n");
    return 1;
  }
  FileLock lock(tableFile(ctx) + ".lock", FileLock::Mode::Exclusive);
  auto mounts = readTable(ctx);
  for (const auto& m : mounts) {
    if (m.folder == folder) {
      ctx.err("mount: " + folder + ": Resource busy\n");
      return 1;
    }
  }
  mounts.push_back({source, folder, options});
  return writeTable(ctx, mounts) ? 0 : 1;
}

}  // namespace

int runMount(ToolContext& ctx) {
  const auto& a = ctx.args();
  if (a.empty()) return listMounts(ctx);
  std::string type, source, folder, options;
  std::vector<std::string> rest;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == "-t" && i + 1 < a.size()) type = a[++i];
    else if (a[i] == "-o" && i + 1 < a.size()) options = a[++i];
    else rest.push_back(a[i]);
  }
  if (type != "nfs" || rest.size() != 2) {
    ctx.err("usage: mount -t nfs [-o options] host:path folder\n");
    return 64;
  }
  return addMount(ctx, rest[0], rest[1], options);
}

// Exit 0 unmounted; 1 with "not currently mounted" when nothing is on the folder.
int runUmount(ToolContext& ctx) {
  std::string folder;
  for (const auto& arg : ctx.args()) {
    if (arg != "-f") folder = arg;
  }
  if (folder.empty()) {
    ctx.err("usage: umount [-f] folder\n");
    return 64;
  }
  FileLock lock(tableFile(ctx) + ".lock", FileLock::Mode::Exclusive);
  auto mounts = readTable(ctx);
  std::string gone;
  std::erase_if(mounts, [&](const NfsMount& m) {
    if (m.folder != folder) return false;
    gone += m.source + "\t" + m.folder + "\t" + m.options + "\n";
    return true;
  });
  if (gone.empty()) {
    ctx.err("umount: " + folder + ": not currently mounted\n");
    return 1;
  }
  if (!writeTable(ctx, mounts)) return 1;
  std::ofstream(ctx.store().root() + "/nfsunmounts", std::ios::app) << gone;
  return 0;
}

}  // namespace macsim
