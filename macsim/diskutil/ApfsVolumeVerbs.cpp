// apfs addVolume, deleteVolume, eraseVolume.
#include <algorithm>
#include <map>

#include "diskutil/Verbs.h"
#include "model/ApfsRecords.h"
#include "model/Guid.h"
#include "model/Lookup.h"
#include "model/Mounter.h"
#include "model/PasswordRecord.h"
#include "model/RunningSystem.h"
#include "model/Personalities.h"
#include "model/Text.h"
#include "model/VolumeNames.h"

namespace macsim::Verbs {
namespace {

int fail(ToolContext& ctx, const std::string& why) {
  ctx.out("Error: " + why + "\n");
  return 1;
}

// "-flag value" pairs after the fixed arguments; false on a flag without its value.
bool options(Args& args, size_t fixed, std::map<std::string, std::string>& out) {
  // The first `fixed` words are left alone; on success `args` is cut down to them. On failure
  // `out` may already hold some flags, so callers stop with the usage text.
  if (args.size() < fixed) return false;
  for (size_t i = fixed; i < args.size(); ++i) {
    // Keys are stored in lower case, so lookups must use names such as "-passphrasehint". A
    // repeated flag keeps its last value.
    std::string flag = Text::lower(args[i]);
    if (flag == "-nomount" || flag == "-stdinpassphrase") {
      // These two take no value; the empty string only makes count() find them.
      out[flag] = "";
      continue;
    }
    if (i + 1 >= args.size() || flag.empty() || flag[0] != '-') return false;
    // The next word is the value whatever it looks like: in "-quota -nomount", "-nomount" becomes
    // the quota's value and is not seen as a flag.
    out[flag] = args[++i];
  }
  args.resize(fixed);
  return true;
}

bool isApfsFormat(const std::string& word) {
  return Text::iequals(word, "APFS") || Text::iequals(word, "APFSI") || Text::iequals(word, "APFSX") ||
         Text::iequals(word, "Case-sensitive APFS");
}

// An absent flag is no error and leaves `out` as it was. Percentages and "the rest" sizes are
// refused: a quota or reserve must be an absolute size.
bool setQuota(const std::map<std::string, std::string>& opts, const char* flag, int64_t& out) {
  auto it = opts.find(flag);
  if (it == opts.end()) return true;
  Text::SizeWord s = Text::parseSize(it->second);
  if (!s.ok || s.percent || s.rest) return false;
  out = static_cast<int64_t>(s.value);
  return true;
}

}  // namespace

int apfsAddVolume(ToolContext& ctx, const Args& given) {
  Args args = given;
  std::map<std::string, std::string> opts;
  if (!options(args, 3, opts)) {
    return usage(ctx, "Usage: diskutil apfs addVolume ContainerRef FileSystem Name [-passphrase P | -stdinpassphrase] [-passphraseHint H] "
                      "[-quota Q] [-reserve R] [-nomount]");
  }
  auto edit = ctx.edit();
  if (!edit) return 1;
  Machine& m = edit->machine();
  // Only the disk number is kept, so "disk3s1" finds the container disk3 just as "disk3" does.
  auto n = parseIdentifier(args[0]);
  Container* c = n ? m.findContainer(identifierText({n->disk, -1})) : nullptr;
  if (!c) return fail(ctx, args[0] + " is not an APFS Container");
  if (!isApfsFormat(args[1])) return fail(ctx, args[1] + " is not an APFS file system format");
  std::string why;
  if (!VolumeNames::forFileSystem("apfs", args[2], &why)) return fail(ctx, why);
  // Checked now: the machine could not be saved with it after the volume's folder is made.
  if (opts.count("-passphrasehint") && !Text::validUtf8(opts["-passphrasehint"])) {
    return fail(ctx, "the passphrase hint must be UTF-8 text");
  }
  // A scratch volume that takes the sizes, so a bad one is refused before anything is added. A
  // size not given keeps the default of ApfsVolume.
  ApfsVolume probe;
  if (!setQuota(opts, "-quota", probe.quota) || !setQuota(opts, "-reserve", probe.reserve)) return fail(ctx, "invalid size");
  // Standard input replaces an inline "-passphrase" here, the reverse of apfsEncryptVolume. It is
  // read only once the other arguments have passed their checks.
  if (opts.count("-stdinpassphrase")) opts["-passphrase"] = passphraseFromStdin(ctx);
  std::string record;
  // count() tells "no passphrase asked for" from "record could not be made"; both leave `record`
  // empty.
  if (opts.count("-passphrase") && (record = PasswordRecord::make(opts["-passphrase"])).empty()) {
    return fail(ctx, "the passphrase could not be stored");
  }
  // "APFS" and "APFSI" pass isApfsFormat too, but give a volume that is not case-sensitive.
  bool cs = Text::iequals(args[1], "APFSX") || Text::iequals(args[1], "Case-sensitive APFS");
  ApfsVolume& v = ApfsRecords::addVolume(m, ctx.store(), *c, args[2], cs, !opts.count("-nomount"));
  v.quota = probe.quota;
  v.reserve = probe.reserve;
  // A hint is stored only together with a passphrase; without one it is ignored.
  if (!record.empty()) {
    v.fileVault = true;
    v.passwordRecord = record;
    if (opts.count("-passphrasehint")) v.hint = opts["-passphrasehint"];
  }
  std::string id = v.id;
  if (!edit->commit()) return 1;
  ctx.out("Will export new APFS Volume \"" + args[2] + "\" from APFS Container Reference " + c->id + "\n"
          "Started APFS operation on " + c->id + "\nPreparing to add APFS Volume to APFS Container " + c->id + "\n"
          "Creating APFS Volume\nCreated new APFS Volume " + id + "\nMounting APFS Volume\n"
          "Finished APFS operation on " + c->id + "\n");
  return 0;
}

// The running system's volumes are refused before anything is unmounted or removed.
int apfsDeleteVolume(ToolContext& ctx, const Args& args) {
  if (args.size() != 1) return usage(ctx, "Usage: diskutil apfs deleteVolume VolumeDevice");
  auto edit = ctx.edit();
  if (!edit) return 1;
  Machine& m = edit->machine();
  Target t = lookup(m, ctx.store(), args[0]);
  if (t.kind != Target::Kind::ApfsVolume) return fail(ctx, args[0] + " is not an APFS Volume");
  if (RunningSystem::includes(m, t)) return fail(ctx, "the APFS Volume " + t.id + " belongs to the running system");
  if (!t.volume->mountPoint.empty()) Mounter::unmount(ctx.store(), t.volume->mountPoint);
  // Copied before the erase: t.volume points into `vols`, and erasing moves or destroys what it
  // points to.
  std::string id = t.id, container = t.container->id;
  auto& vols = t.container->volumes;
  vols.erase(std::remove_if(vols.begin(), vols.end(), [&](const ApfsVolume& v) { return v.id == id; }), vols.end());
  if (!edit->commit()) return 1;
  ctx.out("Started APFS operation\nDeleting APFS Volume from its APFS Container\nUnmounting " + id + "\n"
          "Deleting Volume\nRemoving " + id + " from APFS Container " + container + "\nFinished APFS operation\n");
  return 0;
}

// Resets the volume in place: it keeps its identifier, roles, group, quota and reserve, and gets a
// new name, UUID and encryption state.
int apfsEraseVolume(ToolContext& ctx, const Args& given) {
  Args args = given;
  std::map<std::string, std::string> opts;
  if (!options(args, 1, opts) || !opts.count("-name")) {
    return usage(ctx, "Usage: diskutil apfs eraseVolume VolumeDevice -name NewName [-passphrase P]");
  }
  auto edit = ctx.edit();
  if (!edit) return 1;
  Machine& m = edit->machine();
  Target t = lookup(m, ctx.store(), args[0]);
  if (t.kind != Target::Kind::ApfsVolume) return fail(ctx, args[0] + " is not an APFS Volume");
  std::string why;
  if (!VolumeNames::forFileSystem("apfs", opts["-name"], &why)) return fail(ctx, why);
  ApfsVolume& v = *t.volume;
  if (RunningSystem::includes(m, t)) return fail(ctx, "the APFS Volume " + t.id + " belongs to the running system");
  std::string record;
  if (opts.count("-passphrase") && (record = PasswordRecord::make(opts["-passphrase"])).empty()) {
    return fail(ctx, "the passphrase could not be stored");
  }
  // Must use the old mount point, before the new one overwrites it below. All refusals come
  // earlier, so a refused erase leaves the volume mounted.
  if (!v.mountPoint.empty()) Mounter::unmount(ctx.store(), v.mountPoint);
  v.name = opts["-name"];
  v.uuid = Guid::random();
  v.locked = false;
  // Encryption follows this command alone: without "-passphrase", a volume that was encrypted ends
  // up unencrypted, its old record and hint gone.
  v.fileVault = !record.empty();
  v.passwordRecord = record;
  v.hint.clear();
  v.used = ApfsRecords::kNewVolumeBytes;
  // Needs the new name, so it follows the assignment to v.name.
  v.mountPoint = Mounter::mount(m, ctx.store(), v.name);
  if (!edit->commit()) return 1;
  ctx.out("Started APFS operation on " + t.id + " " + opts["-name"] + "\nErasing APFS Volume " + t.id +
          "\nMounting APFS Volume\nFinished APFS operation on " + t.id + " " + opts["-name"] + "\n");
  return 0;
}

}  // namespace macsim::Verbs
