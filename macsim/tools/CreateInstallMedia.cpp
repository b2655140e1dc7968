// createinstallmedia: the installer application's own tool, called as
// <App>.app/Contents/Resources/createinstallmedia --volume PATH
// [--nointeraction]. It erases the volume mounted at PATH, copies the
// application onto it and names the volume after the application, printing
// the real tool's progress lines.
//
// HFS+ volumes have no bytes on this machine, so the installer volume is laid
// down as a FAT file system (its record keeps the installer's full name);
// the files are real, readable with mtools. Root acting for the machine's
// owner copies the application from a copy pinned before use; one in the
// system's Applications only when root's installer installed it and the
// copy still has the digest recorded then (Pinned); onto a host device it
// copies through root's monitor, planned before anything is erased
// (MediaCopy). Each progress piece
// waits $MACSIM_CREATEINSTALLMEDIA_STEP_MS milliseconds (default 0), so a
// test can stop the tool half-way.
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/RootSide.h"
#include "image/Backing.h"
#include "image/DiskFormatter.h"
#include "image/DiskProber.h"
#include "image/HostTools.h"
#include "image/ImageFile.h"
#include "image/ScratchFile.h"
#include "model/Lookup.h"
#include "model/Mounter.h"
#include "model/RunningSystem.h"
#include "tools/MediaCopy.h"
#include "tools/Pinned.h"
#include "tools/Tools.h"

namespace macsim {
namespace {

namespace fs = std::filesystem;


void pace() {
  const char* text = std::getenv("MACSIM_CREATEINSTALLMEDIA_STEP_MS");
  const long ms = text ? std::strtol(text, nullptr, 10) : 0;
  if (ms > 0 && ms <= 10000) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void percents(ToolContext& ctx, const std::string& what) {
  ctx.out(what + ": ");
  for (int p = 0; p <= 100; p += 10) {
    pace();
    ctx.out(std::to_string(p) + "%... ");
  }
  ctx.out("\n");
}

int refuse(ToolContext& ctx, const std::string& why) {
  ctx.err(why + "\n");
  return 1;
}

// A copy of the application without links, made in the scratch folder.
bool stage(const fs::path& app, const fs::path& into, std::string* why) {
  std::error_code ec;
  fs::create_directories(into, ec);
  if (!ec) fs::copy(app, into / app.filename(), fs::copy_options::recursive | fs::copy_options::skip_symlinks, ec);
  if (ec && why) *why = "cannot copy the application: " + ec.message();
  return !ec;
}

// mcopy of the folder `tree` into the top of the FAT volume at `offset` of
// `backing`, ok once the device took it: mcopy's close leaves the write-back
// to the kernel, so the backing, held from before mcopy starts, is flushed.
vc::ProcessResult copyTree(const std::string& backing, uint64_t offset, const std::string& tree) {
  auto held = Backing::open(backing, O_RDONLY);
  vc::ProcessResult r;
  if (!held) {
    r.startError = "cannot open " + backing + ": " + std::strerror(errno);
    return r;
  }
  r = HostTools::run("mcopy", {"-s", "-Q", "-i", backing + "@@" + std::to_string(offset), "--", tree, "::/"});
  // A write the device failed says more than what mcopy made of it.
  if (!held->close()) {
    r.started = true;
    r.exitStatus = 1;
    r.err = held->error();
  }
  return r;
}

}  // namespace

int runCreateInstallMedia(ToolContext& ctx) {
  // The tool's place inside its application, as the caller named it.
  const fs::path tool = RootSide::invokedPath();
  const fs::path app = tool.parent_path().parent_path().parent_path();
  std::error_code ec;
  if (app.extension() != ".app" || !fs::is_regular_file(app / "Contents" / "Info.plist", ec)) {
    return refuse(ctx, "createinstallmedia: this tool must be run from inside an installer application.");
  }
  std::string volumePath;
  bool interactive = true;
  const auto& args = ctx.args();
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--volume" && i + 1 < args.size()) volumePath = args[++i];
    else if (args[i] == "--nointeraction") interactive = false;
  }
  if (volumePath.empty()) return refuse(ctx, "Usage: createinstallmedia --volume <path to volume to convert> [--nointeraction]");
  auto edit = ctx.edit();
  if (!edit) return 1;
  Machine& m = edit->machine();
  Target t = lookupMountPoint(m, ctx.store(), volumePath);
  if (t.kind != Target::Kind::Partition || !t.fsVolume()) return refuse(ctx, volumePath + " is not a valid volume mount point.");
  if (RunningSystem::includes(m, t)) return refuse(ctx, volumePath + " is in use by the system and cannot be erased.");
  ctx.out("Ready to start.\nTo continue we need to erase the volume at " + volumePath + ".\n");
  if (interactive) {
    ctx.out("If you wish to continue type (Y) then press return: ");
    const std::string answer = ctx.readStdin(16);
    if (answer.empty() || (answer[0] != 'Y' && answer[0] != 'y')) return refuse(ctx, "Aborted.");
  }
  const std::string product = app.stem().string();
  Disk& disk = *t.disk;
  const int index = t.partition->index;
  std::string why;
  // Root acting for the owner pins the application before anything is erased.
  std::optional<Pinned::PinnedTree> pinnedApp;
  if (RootSide::actingFor()) {
    const fs::path real = fs::canonical(app, ec);
    const fs::path machine = fs::canonical(ctx.store().root(), ec);
    const std::string relative = ec ? std::string() : real.lexically_relative(machine).string();
    pinnedApp = Pinned::pinTree(real.string(), ctx.store().scratchFolder(), &why);
    if (!pinnedApp) return refuse(ctx, "Error copying to disk: " + why);
    // One in the system's Applications is what an installer put there: root's
    // installer recorded it. One the user keeps elsewhere is taken as it was pinned.
    const auto recorded = Pinned::recordedApp(relative);
    if ((recorded || relative.rfind("Applications/", 0) == 0) && recorded != pinnedApp->digest) {
      Pinned::discard(*pinnedApp);
      return refuse(ctx, "createinstallmedia: " + app.filename().string() +
                             " is not the application the installer installed, or it changed since.");
    }
  }
  // A copy onto a host device goes through root's monitor, whose session
  // takes only so much: what it would refuse half-way is refused now,
  // before the volume is erased.
  const std::string backing = DiskProber::backingPath(disk, ctx.store());
  std::optional<MediaCopy> onDevice;
  if (pinnedApp && ImageFile::isBlockDevice(backing)) {
    onDevice = MediaCopy::plan(pinnedApp->path, &why);
    if (onDevice) why = onDevice->refusal(t.partition->size);
    if (!onDevice || !why.empty()) {
      Pinned::discard(*pinnedApp);
      return refuse(ctx, "createinstallmedia: " + why + "; the volume was not erased.");
    }
  }
  percents(ctx, "Erasing disk");
  if (!DiskFormatter::formatPartition(m, disk, index, ctx.store(), Personality("msdos"), "INSTALLER", &why,
                                      [&] { return edit->checkpoint(disk); })) {
    if (pinnedApp) Pinned::discard(*pinnedApp);
    return refuse(ctx, "Error erasing disk: " + why);
  }
  const Partition* part = nullptr;
  for (const Partition& p : disk.partitions) {
    if (p.index == index) part = &p;
  }
  if (!part) {
    if (pinnedApp) Pinned::discard(*pinnedApp);
    return refuse(ctx, "Error copying to disk: the partition is gone");
  }
  vc::ProcessResult copied;
  if (onDevice) {
    // Root's monitor writes the device and takes no path from us: the files
    // reach it as descriptors we opened.
    copied = onDevice->run(backing, part->offset);
    Pinned::discard(*pinnedApp);
  } else if (pinnedApp) {
    copied = copyTree(backing, part->offset, pinnedApp->path + "/" + app.filename().string());
    Pinned::discard(*pinnedApp);
  } else {
    ScratchFile staging(ctx.store().scratchFolder(), 0);
    const fs::path stagingFolder = staging.path() + ".d";
    if (!stage(app, stagingFolder, &why)) return refuse(ctx, "Error copying to disk: " + why);
    copied = copyTree(backing, part->offset, (stagingFolder / app.filename()).string());
    fs::remove_all(stagingFolder, ec);
  }
  if (!copied.ok()) return refuse(ctx, "Error copying to disk: " + HostTools::failure("mcopy", copied));
  percents(ctx, "Copying to disk");
  if (!DiskProber::refresh(m, disk, ctx.store(), &why)) return refuse(ctx, "Error: " + why);
  std::string mountPoint;
  for (Partition& p : disk.partitions) {
    if (p.index != index || !p.volume) continue;
    p.volume->name = product;
    if (!p.volume->mountPoint.empty()) p.volume->mountPoint = Mounter::rename(m, ctx.store(), p.volume->mountPoint, product);
    mountPoint = p.volume->mountPoint;
  }
  pace();
  ctx.out("Making disk bootable...\n");
  if (!edit->commit()) return 1;
  ctx.out("Install media now available at \"" + ctx.store().absolute(mountPoint) + "\"\n");
  return 0;
}

}  // namespace macsim
