// asr restore --source / --target /Volumes/NAME: the restore of the running
// system. Prints the machine's script of "PINF" progress lines (one write
// per line, so a reader sees them as separate chunks) and exits with the
// script's status; on success the target's container receives copies of the
// running system's volumes (System, Data, Preboot, …), and the system
// volume's folder the running system's applications.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "Platform/UniqueFd.h"
#include "image/HostTools.h"
#include "image/WholeIo.h"
#include "model/ApfsRecords.h"
#include "model/Guid.h"
#include "model/Lookup.h"
#include "model/Mounter.h"
#include "model/RunningSystem.h"
#include "tools/AsrOptions.h"

namespace macsim {
namespace {

std::vector<std::string> defaultScript() {
  std::vector<std::string> lines = {"XSTA\tstart\t512\tsource", "XSTA\tsetup"};
  for (int p = 0; p <= 100; p += 10) lines.push_back("PINF\t" + std::to_string(p) + "\t100\trestore");
  lines.push_back("stop replicate");
  for (int p = 0; p <= 100; p += 20) lines.push_back("PINF\t" + std::to_string(p) + "\t100\trestore");
  lines.push_back("XSTA\tfinish");
  return lines;
}

Container* runningSystem(Machine& m) {
  for (Container& c : m.containers) {
    for (const ApfsVolume& v : c.volumes) {
      if (v.mountPoint == "/") return &c;
    }
  }
  return nullptr;
}

// The running system's applications ("<machine>/Applications", its "/" being
// the machine folder) reach the new system volume's folder, with their
// modes, times and extended attributes. Root copies with the rights of the
// machine folder's owner (HostTools): that user can place links in the mount
// folder. Done once the file system holding the folder took the copy: the
// folder, open from before cp starts, is flushed whole (syncfs), which
// tells of every write back the file system failed since.
bool copyApplications(const MachineStore& store, const std::string& systemMount, std::string* why) {
  const std::string from = store.root() + "/Applications";
  std::error_code ec;
  if (systemMount.empty() || !std::filesystem::is_directory(from, ec)) return true;
  const std::string into = store.absolute(systemMount);
  const vc::UniqueFd folder(::open(into.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) {
    *why = "cannot open " + into + ": " + std::strerror(errno);
    return false;
  }
  const vc::ProcessResult copied = HostTools::run("/bin/cp", {"-a", "--", from, into});
  if (::syncfs(folder.get()) != 0) {
    *why = WholeIo::notTaken(errno);
    return false;
  }
  if (!copied.ok()) *why = HostTools::failure("cp", copied);
  return copied.ok();
}

bool cloneSystemInto(ToolContext& ctx, const std::string& targetArg, std::string* why) {
  auto edit = ctx.edit();
  if (!edit) return false;
  Machine& m = edit->machine();
  Target t = lookup(m, ctx.store(), targetArg);
  Container* system = runningSystem(m);
  if (t.kind != Target::Kind::ApfsVolume || !system || RunningSystem::within(m, t)) return false;
  std::vector<ApfsVolume> copies = system->volumes;
  Container& into = *t.container;
  for (ApfsVolume& v : into.volumes) {
    if (!v.mountPoint.empty()) Mounter::unmount(ctx.store(), v.mountPoint);
  }
  into.volumes.clear();
  std::string group = Guid::random();
  std::string systemMount;
  for (const ApfsVolume& from : copies) {
    ApfsVolume& v = ApfsRecords::addVolume(m, ctx.store(), into, from.name, from.caseSensitive, false);
    v.roles = from.roles;
    v.used = from.used;
    v.sealed = from.sealed;
    v.groupUuid = from.groupUuid.empty() ? "" : group;
    std::string role = v.roles.empty() ? "" : v.roles.front();
    if (role == "System" || role == "Data") v.mountPoint = Mounter::mount(m, ctx.store(), v.name);
    if (role == "System") systemMount = v.mountPoint;
  }
  return edit->commit() && copyApplications(ctx.store(), systemMount, why);
}

}  // namespace

int asrRestoreRunningSystem(ToolContext& ctx, const AsrOptions& o) {
  AsrScript script;
  {
    auto m = ctx.machine();
    if (!m) return 1;
    Target t = lookup(*m, ctx.store(), o.target);
    if (t.kind != Target::Kind::ApfsVolume) {
      ctx.out("asr: Couldn't find the target volume " + o.target + "\n");
      return 1;
    }
    // The system cannot be restored over itself, nor over any volume of its container.
    if (RunningSystem::within(*m, t)) {
      ctx.out("asr: the target " + o.target + " is in use by the running system\n");
      return 1;
    }
    script = m->asr;
  }
  if (script.lines.empty()) script.lines = defaultScript();
  for (const std::string& line : script.lines) {
    ctx.out(line + "\n");
    if (script.lineIntervalMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(script.lineIntervalMs));
  }
  if (script.exitStatus != 0) return script.exitStatus;
  std::string why;
  if (!cloneSystemInto(ctx, o.target, &why)) {
    ctx.out("asr: the target could not be restored" + (why.empty() ? std::string() : ": " + why) + "\n");
    return 1;
  }
  ctx.out("Restore completed successfully.\n");
  return 0;
}

}  // namespace macsim
