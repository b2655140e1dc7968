// The reading verbs: list, info, listFilesystems.
#include "Platform/Plist.h"
#include "diskutil/InfoPlist.h"
#include "diskutil/ListPlist.h"
#include "diskutil/ListText.h"
#include "diskutil/Verbs.h"
#include "model/Lookup.h"
#include "model/Personalities.h"

namespace macsim::Verbs {

// The exit status is 1 when there is no machine or the named disk is not found; a listing gives 0.
int list(ToolContext& ctx, const Args& given) {
  Args args = given;
  // Taking the flag out first leaves the disk, if one is named, as the front word.
  bool plist = takeFlag(args, "-plist");
  auto machine = ctx.machine();
  if (!machine) return 1;
  // Stays empty when no disk is named. Otherwise the builders get the id of the whole disk, not
  // the word as it was typed.
  std::string whole;
  if (!args.empty()) {
    Target t = lookup(*machine, ctx.store(), args.front());
    if (!t) {
      ctx.err("Could not find disk: " + args.front() + "\n");
      return 1;
    }
    whole = t.wholeId();
  }
  if (plist) printPlist(ctx, ListPlist::build(*machine, ctx.store(), whole));
  else ctx.out(ListText::build(*machine, whole));
  return 0;
}

// Only strings, booleans and integers get a line, so this text can show less than the plist
// printed from the same value.
static std::string infoText(const vc::PlistValue& info) {
  std::string out;
  for (const auto& [key, value] : info.dict()) {
    std::string text;
    switch (value.type()) {
      case vc::PlistValue::Type::String: text = *value.string(); break;
      case vc::PlistValue::Type::Boolean: text = value.boolean() ? "Yes" : "No"; break;
      case vc::PlistValue::Type::Integer: text = std::to_string(value.integer()); break;
      // This continues the loop, not just the switch, so a key of another type leaves no line at
      // all.
      default: continue;
    }
    // Values start after 38 characters: a key of 10 gets 24 spaces (3 + 10 + 1 + 24). A key of 34
    // or more gets a single space, so the value never touches the colon.
    out += "   " + key + ":" + std::string(key.size() < 34 ? 34 - key.size() : 1, ' ') + text + "\n";
  }
  return out;
}

int info(ToolContext& ctx, const Args& given) {
  Args args = given;
  bool plist = takeFlag(args, "-plist");
  // Counted once the flag is gone: "-plist disk2" leaves one word and passes, "-plist" alone
  // leaves none and gets the usage text.
  if (args.size() != 1) return usage(ctx, "Usage: diskutil info[rmation] [-plist] MountPoint|DiskIdentifier|DeviceNode");
  auto machine = ctx.machine();
  if (!machine) return 1;
  Target t = lookup(*machine, ctx.store(), args.front());
  if (!t) {
    // With -plist a failed lookup is answered in plist form too, so a caller that parses the
    // output still gets one. The status is 1 either way.
    if (plist) printPlist(ctx, InfoPlist::notFound(args.front()));
    else ctx.err("Could not find disk: " + args.front() + "\n");
    return 1;
  }
  vc::PlistValue info = InfoPlist::forTarget(*machine, ctx.store(), t);
  if (plist) printPlist(ctx, info);
  else ctx.out(infoText(info));
  return 0;
}

static std::string filesystemsText(const std::vector<Personalities::Row>& rows) {
  std::string out =
      "Formattable file systems\n\n"
      "These file system personalities can be used for erasing and partitioning.\n"
      "When specifying a personality as a parameter to a verb, case is not considered.\n"
      "Certain common aliases (also case-insensitive) are listed below as well.\n\n"
      "-------------------------------------------------------------------------------\n"
      "PERSONALITY                     USER VISIBLE NAME                               \n"
      "-------------------------------------------------------------------------------\n";
  for (const auto& r : rows) {
    std::string line = r.personality;
    // Pads to 32 characters but always by at least one: a name of 6 grows to 32, a name of 32 to
    // 33.
    line.resize(std::max<size_t>(line.size() + 1, 32), ' ');
    out += line + r.userVisible + "\n";
    if (!r.alias.empty()) out += "  (or) " + r.alias + "\n";
  }
  return out + "-------------------------------------------------------------------------------\n";
}

int listFilesystems(ToolContext& ctx, const Args& given) {
  Args args = given;
  bool plist = takeFlag(args, "-plist");
  auto machine = ctx.machine();
  if (!machine) return 1;
  // Both output forms are made from these rows, so they list the same personalities in the same
  // order.
  auto rows = Personalities::table(machine->system.extraFilesystems);
  if (!plist) {
    ctx.out(filesystemsText(rows));
    return 0;
  }
  vc::PlistArray list;
  for (const auto& r : rows) {
    vc::PlistValue fs;
    fs.set("Personality", r.personality);
    fs.set("UserVisibleName", r.userVisible);
    // The two keys appear together or not at all, as the path is built from the bundle: "msdos"
    // would give "/System/Library/Filesystems/msdos.fs".
    if (!r.bundle.empty()) {
      fs.set("Bundle", r.bundle);
      fs.set("BundlePath", "/System/Library/Filesystems/" + r.bundle + ".fs");
    }
    list.push_back(fs);
  }
  printPlist(ctx, list);
  return 0;
}

}  // namespace macsim::Verbs
