// xattr: the extended attributes of files on the simulated machine, as the
// system clone uses them: -p NAME FILE (print), -d NAME FILE (delete), with
// -r for every file below a folder. Attributes are the host's, in its
// "user." namespace (com.apple.quarantine is user.com.apple.quarantine).
// Reading anywhere inside the machine folder; deleting only on a mounted
// volume the running system does not own.
#include <sys/xattr.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "tools/FilePlaces.h"
#include "tools/Tools.h"

namespace macsim {
namespace {

struct XattrCall {
  char action = 0;  // 'p' or 'd'
  bool recursive = false;
  std::string name;
  std::vector<std::string> files;
};

std::optional<XattrCall> parse(const std::vector<std::string>& args) {
  XattrCall call;
  size_t i = 0;
  for (; i < args.size() && args[i].size() > 1 && args[i].front() == '-'; ++i) {
    for (char c : args[i].substr(1)) {
      if (c == 'r') call.recursive = true;
      else if ((c == 'p' || c == 'd') && !call.action) call.action = c;
      else return std::nullopt;
    }
  }
  if (!call.action || i + 2 > args.size()) return std::nullopt;
  call.name = args[i++];
  call.files.assign(args.begin() + static_cast<long>(i), args.end());
  return call;
}

// Only the user namespace: a call never reaches the host's system attributes.
std::string hostName(const std::string& name) { return "user." + name; }

// 0, or the errno of the failed removal; a file without the attribute is fine when `quiet`.
int removeOne(const std::string& file, const std::string& name, bool quiet) {
  if (::lremovexattr(file.c_str(), hostName(name).c_str()) == 0) return 0;
  const int err = errno;
  return quiet && err == ENODATA ? 0 : err;
}

int remove(ToolContext& ctx, const XattrCall& call, const std::string& file) {
  int failed = removeOne(file, call.name, call.recursive);
  std::error_code ec;
  if (call.recursive && std::filesystem::is_directory(std::filesystem::symlink_status(file, ec))) {
    for (const auto& e : std::filesystem::recursive_directory_iterator(file, ec)) {
      if (int err = removeOne(e.path().string(), call.name, true)) failed = err;
    }
  }
  if (!failed) return 0;
  ctx.err("xattr: " + file + ": " + (failed == ENODATA ? "No such xattr: " + call.name : std::strerror(failed)) + "\n");
  return 1;
}

int print(ToolContext& ctx, const XattrCall& call, const std::string& file) {
  char value[4096];
  const ssize_t n = ::lgetxattr(file.c_str(), hostName(call.name).c_str(), value, sizeof value);
  if (n < 0) {
    ctx.err("xattr: " + file + ": " + (errno == ENODATA ? "No such xattr: " + call.name : std::strerror(errno)) + "\n");
    return 1;
  }
  ctx.out(std::string(value, static_cast<size_t>(n)) + "\n");
  return 0;
}

}  // namespace

int runXattr(ToolContext& ctx) {
  const auto call = parse(ctx.args());
  if (!call || call->files.empty()) {
    ctx.err("usage: xattr [-r] -p attr_name file ...\n       xattr [-r] -d attr_name file ...\n");
    return 1;
  }
  auto m = ctx.machine();
  if (!m) return 1;
  int status = 0;
  for (const std::string& file : call->files) {
    std::string why;
    const bool allowed = call->action == 'p' ? FilePlaces::readable(ctx.store(), file, &why)
                                             : FilePlaces::writable(*m, ctx.store(), file, &why);
    if (!allowed) {
      ctx.err("xattr: " + why + "\n");
      status = 1;
      continue;
    }
    if ((call->action == 'p' ? print(ctx, *call, file) : remove(ctx, *call, file)) != 0) status = 1;
  }
  return status;
}

}  // namespace macsim
