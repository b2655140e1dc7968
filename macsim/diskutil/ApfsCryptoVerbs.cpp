// apfs encryptVolume, setPassphraseHint, lockVolume, unlockVolume.
#include <map>

#include "diskutil/Verbs.h"
#include "model/Lookup.h"
#include "model/Mounter.h"
#include "model/PasswordRecord.h"
#include "model/Text.h"

namespace macsim::Verbs {
namespace {

// Upper limit passphraseFromStdin passes to readStdin: 64 * 1024 = 65536.
constexpr size_t kMaxPassphrase = 64 * 1024;

// Prints a refusal on the normal output, whereas usage() writes to the error stream. It returns 1
// so that a verb can end with "return fail(...)".
int fail(ToolContext& ctx, const std::string& why) {
  ctx.out("Error: " + why + "\n");
  return 1;
}

// The value after `flag` (case ignored), if present.
std::optional<std::string> option(const Args& args, const std::string& flag) {
  // The loop stops one word before the end, so a flag given as the last word, with no value after
  // it, counts as absent. The first match wins. The pair stays in `args` and still counts in
  // args.size(), unlike a flag removed by takeFlag.
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    if (Text::iequals(args[i], flag)) return args[i + 1];
  }
  return std::nullopt;
}

// rfind with position 0 is a prefix test: "System/Volumes/Data" matches, "Volumes/Data" does not.
// A volume with an empty mount point is not matched.
bool runningSystem(const ApfsVolume& v) {
  return v.mountPoint == "/" || v.mountPoint.rfind("System/Volumes/", 0) == 0;
}

// Looks up an APFS volume for a verb; prints the complaint when there is none.
ApfsVolume* apfsVolume(ToolContext& ctx, Machine& m, const std::string& arg) {
  // The pointer returned leads into `m`, so what a verb writes through it is what its edit then
  // commits.
  Target t = lookup(m, ctx.store(), arg);
  if (t.kind != Target::Kind::ApfsVolume) {
    ctx.out("Error: " + arg + " is not an APFS Volume\n");
    return nullptr;
  }
  return t.volume;
}

}  // namespace

// Takes off one line feed at most: "abc\n" gives "abc", while "abc\n\n" keeps its first line feed
// and a carriage return stays. Empty input gives an empty passphrase. apfsAddVolume reads its
// passphrase through here too.
std::string passphraseFromStdin(ToolContext& ctx) {
  std::string passphrase = ctx.readStdin(kMaxPassphrase);
  // A person typing ends the passphrase with a line feed; the line feed is not part of it.
  if (!passphrase.empty() && passphrase.back() == '\n') passphrase.pop_back();
  return passphrase;
}

// Marks a volume as encrypted and stores a record made from the passphrase, not the passphrase
// itself. The volume must be unlocked and not yet encrypted.
int apfsEncryptVolume(ToolContext& ctx, const Args& given) {
  Args args = given;
  // Removed before the count below, so this flag is not one of the three words required;
  // "-passphrase" and its value are still counted.
  bool fromStdin = takeFlag(args, "-stdinpassphrase");
  auto passphrase = option(args, "-passphrase");
  if (args.size() < 3 || (!passphrase && !fromStdin)) {
    return usage(ctx, "Usage: diskutil apfs encryptVolume VolumeDevice -user disk [-passphrase Passphrase | -stdinpassphrase]");
  }
  // An inline passphrase wins, and standard input is then not read. Reading comes before
  // ctx.edit(), so the machine is not held for editing while someone types.
  if (!passphrase) passphrase = passphraseFromStdin(ctx);
  auto edit = ctx.edit();
  if (!edit) return 1;
  ApfsVolume* v = apfsVolume(ctx, edit->machine(), args[0]);
  if (!v) return 1;
  if (v->locked) return fail(ctx, "the APFS Volume " + v->id + " is locked");
  if (v->fileVault) return fail(ctx, "the APFS Volume " + v->id + " is already encrypted");
  // Made before the volume is touched: an empty record means failure, and the volume must not be
  // flagged as encrypted without a record to unlock it by.
  std::string record = PasswordRecord::make(*passphrase);
  if (record.empty()) return fail(ctx, "the passphrase could not be stored");
  v->fileVault = true;
  v->passwordRecord = record;
  // Copied so that the closing message does not read through `v` after the commit.
  std::string id = v->id;
  if (!edit->commit()) return 1;
  ctx.out("Encryption of the APFS Volume " + id + " has been started\n"
          "The disk user can unlock the volume with the given passphrase\n");
  return 0;
}

// Replaces any earlier hint. The volume must be encrypted but may be locked, since neither the
// passphrase nor the contents are needed.
int apfsSetPassphraseHint(ToolContext& ctx, const Args& args) {
  auto hint = option(args, "-hint");
  if (args.size() < 3 || !hint) return usage(ctx, "Usage: diskutil apfs setPassphraseHint VolumeDevice -user disk -hint Hint");
  auto edit = ctx.edit();
  if (!edit) return 1;
  ApfsVolume* v = apfsVolume(ctx, edit->machine(), args[0]);
  if (!v) return 1;
  if (!v->fileVault) return fail(ctx, "the APFS Volume " + v->id + " is not encrypted");
  v->hint = *hint;
  std::string id = v->id;
  if (!edit->commit()) return 1;
  ctx.out("The passphrase hint of the APFS Volume " + id + " has been set\n");
  return 0;
}

int apfsLockVolume(ToolContext& ctx, const Args& args) {
  if (args.size() != 1) return usage(ctx, "Usage: diskutil apfs lockVolume VolumeDevice");
  auto edit = ctx.edit();
  if (!edit) return 1;
  ApfsVolume* v = apfsVolume(ctx, edit->machine(), args[0]);
  if (!v) return 1;
  if (!v->fileVault) return fail(ctx, "the APFS Volume " + v->id + " is not encrypted");
  if (runningSystem(*v)) return fail(ctx, "the APFS Volume " + v->id + " belongs to the running system");
  if (v->locked) return fail(ctx, "the APFS Volume " + v->id + " is already locked");
  // Comes after the last check, so a refused lock leaves the volume mounted.
  if (!v->mountPoint.empty()) Mounter::unmount(ctx.store(), v->mountPoint);
  v->locked = true;
  std::string id = v->id;
  if (!edit->commit()) return 1;
  ctx.out("Unmounting " + id + "\nLocked APFS Volume " + id + "\n");
  return 0;
}

// Checks the passphrase against the stored record, clears the lock and, unless "-nomount" is
// given, mounts the volume. Both bare flags are taken out first, so args[0] is the volume even
// when they are written before it.
int apfsUnlockVolume(ToolContext& ctx, const Args& given) {
  Args args = given;
  bool fromStdin = takeFlag(args, "-stdinpassphrase");
  bool noMount = takeFlag(args, "-nomount");
  auto inline_ = option(args, "-passphrase");
  if (args.empty() || (!fromStdin && !inline_)) {
    return usage(ctx, "Usage: diskutil apfs unlockVolume VolumeDevice [-stdinpassphrase | -passphrase P] [-nomount]");
  }
  std::string passphrase = inline_ ? *inline_ : passphraseFromStdin(ctx);
  auto edit = ctx.edit();
  if (!edit) return 1;
  Machine& m = edit->machine();
  ApfsVolume* v = apfsVolume(ctx, m, args[0]);
  if (!v) return 1;
  if (!v->fileVault) return fail(ctx, "the APFS Volume " + v->id + " is not encrypted");
  if (!v->locked) return fail(ctx, "the APFS Volume " + v->id + " is already unlocked");
  // A wrong passphrase returns before any field changes, so the volume stays locked and nothing is
  // committed.
  if (!PasswordRecord::matches(v->passwordRecord, passphrase)) {
    ctx.out("Error unlocking APFS Volume " + v->id + ": the given passphrase is incorrect\n");
    return 1;
  }
  v->locked = false;
  if (!noMount) v->mountPoint = Mounter::mount(m, ctx.store(), v->name);
  // Only picks the wording of the closing message: an unlock that leaves no mount point still
  // succeeds and is reported as "Unlocked" alone.
  bool mounted = !v->mountPoint.empty();
  std::string id = v->id;
  if (!edit->commit()) return 1;
  ctx.out("Unlocking any cryptographic user on APFS Volume " + id + "\n" +
          (mounted ? "Unlocked and mounted APFS Volume " : "Unlocked APFS Volume ") + id + "\n");
  return 0;
}

}  // namespace macsim::Verbs
