/*
 * Picks the function for a diskutil command line and runs it. A leading "apfs" selects a second
 * verb table; dispatch() then looks up the next word, removes it and passes on the rest, so a
 * verb's args[0] is its first operand. The verb's return value becomes the command's. The helpers
 * at the end are shared by the verbs for flags, property lists and usage errors.
 */
#include <map>

#include "Platform/Plist.h"
#include "diskutil/Verbs.h"
#include "model/Text.h"
#include "tools/Tools.h"

namespace macsim {
namespace {

using Verb = int (*)(ToolContext&, const Verbs::Args&);

// Keys must be in lower case, because dispatch() lowers the typed word before the lookup. Several
// spellings may lead to one function, as "unmount" and "umount" do.
const std::map<std::string, Verb>& verbs() {
  static const std::map<std::string, Verb> table = {
      {"list", Verbs::list},           {"info", Verbs::info},
      {"information", Verbs::info},    {"listfilesystems", Verbs::listFilesystems},
      {"mount", Verbs::mount},         {"unmount", Verbs::unmount},
      {"umount", Verbs::unmount},      {"mountdisk", Verbs::mountDisk},
      {"unmountdisk", Verbs::unmountDisk}, {"umountdisk", Verbs::unmountDisk},
      {"eject", Verbs::eject},         {"rename", Verbs::rename},
      {"renamevolume", Verbs::rename}, {"erasevolume", Verbs::eraseVolume},
      {"erasedisk", Verbs::eraseDisk}, {"partitiondisk", Verbs::partitionDisk},
  };
  return table;
}

const std::map<std::string, Verb>& apfsVerbs() {
  static const std::map<std::string, Verb> table = {
      {"list", Verbs::apfsList},
      {"listvolumegroups", Verbs::apfsListVolumeGroups},
      {"addvolume", Verbs::apfsAddVolume},
      {"deletevolume", Verbs::apfsDeleteVolume},
      {"erasevolume", Verbs::apfsEraseVolume},
      {"encryptvolume", Verbs::apfsEncryptVolume},
      {"setpassphrasehint", Verbs::apfsSetPassphraseHint},
      {"lockvolume", Verbs::apfsLockVolume},
      {"unlockvolume", Verbs::apfsUnlockVolume},
  };
  return table;
}

// `what` is put in front of the verb in messages: empty, or "apfs " with its space, which gives
// "diskutil apfs <verb>". A missing or unknown verb returns 1.
int dispatch(ToolContext& ctx, const std::map<std::string, Verb>& table, Verbs::Args args, const std::string& what) {
  if (args.empty()) return Verbs::usage(ctx, "Usage: diskutil " + what + "<verb> <options>");
  auto it = table.find(Text::lower(args.front()));
  if (it == table.end()) {
    ctx.err(what + args.front() + ": did not recognize verb \"" + args.front() + "\"; type \"diskutil " + what +
            "\" for a list\n");
    return 1;
  }
  args.erase(args.begin());
  return it->second(ctx, args);
}

}  // namespace

int runDiskutil(ToolContext& ctx) {
  Verbs::Args args = ctx.args();
  if (!args.empty() && Text::iequals(args.front(), "apfs")) {
    args.erase(args.begin());
    return dispatch(ctx, apfsVerbs(), args, "apfs ");
  }
  return dispatch(ctx, verbs(), args, "");
}

namespace Verbs {

// Removes only the first match, so a flag given twice leaves one behind. Every word is compared,
// including one meant as another option's value.
bool takeFlag(Args& args, const std::string& flag) {
  for (auto it = args.begin(); it != args.end(); ++it) {
    if (Text::iequals(*it, flag)) {
      args.erase(it);
      return true;
    }
  }
  return false;
}

void printPlist(ToolContext& ctx, const vc::PlistValue& value) { ctx.out(vc::Plist::toXml(value)); }

int usage(ToolContext& ctx, const std::string& text) {
  ctx.err(text + "\n");
  return 1;
}

}  // namespace Verbs
}  // namespace macsim
