// kextstat, kextload, bputil and the system settings' "Allow": what the
// machine record says about kernel extensions.
//
// An extension loads only once the user has allowed it in Privacy &
// Security: kextload holds back any other (it waits for approval, exit
// kAwaitingApproval), and opening that pane of the system settings
// (`open x-apple.systempreferences:com.apple.preference.security?Privacy`)
// stands for the user's click on "Allow" under it.
#include <algorithm>
#include <cstdio>

#include "Platform/AtomicFile.h"
#include "Platform/Plist.h"
#include "tools/FilePlaces.h"
#include "tools/Tools.h"

namespace macsim {
namespace {

constexpr int kAwaitingApproval = 27;
// 1 MiB, the size limit handed to the reader of an extension's Info.plist.
constexpr uint64_t kInfoPlistLimit = 1 << 20;
constexpr char kSettingsScheme[] = "x-apple.systempreferences:";
constexpr char kSecurityPane[] = "com.apple.preference.security";

bool holds(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

void addOnce(std::vector<std::string>& list, const std::string& item) {
  if (!holds(list, item)) list.push_back(item);
}

// The extension folder `arg` names (its path on the Mac, or on this host),
// when it lies directly in the machine's /Library/Extensions.
std::string extensionFolder(const MachineStore& store, const std::string& arg, std::string* why) {
  // Both sides are resolved before they are compared, so a link inside Extensions that leads
  // elsewhere is judged by where it ends.
  const std::string root = FilePlaces::resolved(store.root());
  std::string host = FilePlaces::resolved(arg);
  // A path that is not already under the machine folder is taken as a path on the Mac:
  // "/Library/Extensions/A.kext" becomes root + "/Library/Extensions/A.kext" and is resolved
  // again.
  if (!root.empty() && host.rfind(root + "/", 0) != 0) host = FilePlaces::resolved(root + arg);
  const std::string extensions = root + "/Library/Extensions/";
  // No slash may follow the Extensions folder, which rules out anything nested deeper. The length
  // test asks for at least six characters after it, so "A.kext" passes while a bare ".kext" does
  // not.
  if (root.empty() || host.rfind(extensions, 0) != 0 || host.find('/', extensions.size()) != std::string::npos ||
      host.size() < extensions.size() + 6 || host.compare(host.size() - 5, 5, ".kext") != 0) {
    *why = arg + ": not a kernel extension in /Library/Extensions";
    return {};
  }
  return host;
}

// Gives an empty string when the file cannot be read, does not parse or has no identifier;
// runKextload treats all three alike.
std::string bundleIdentifier(const std::string& folder) {
  const auto bytes = vc::AtomicFile::read(folder + "/Contents/Info.plist", kInfoPlistLimit);
  const auto plist = bytes ? vc::Plist::parse(*bytes) : std::nullopt;
  return plist ? plist->string("CFBundleIdentifier").value_or("") : std::string();
}

}  // namespace

int runKextstat(ToolContext& ctx) {
  auto m = ctx.machine();
  if (!m) return 1;
  std::vector<std::string> kexts = {"com.apple.kpi.bsd", "com.apple.kpi.iokit", "com.apple.kpi.libkern"};
  kexts.insert(kexts.end(), m->system.loadedKexts.begin(), m->system.loadedKexts.end());
  std::string out = "Index Refs Address            Size       Wired      Name (Version) UUID <Linked Against>\n";
  int index = 1;
  // The three fixed Apple entries come first, then the recorded ones. Addresses are made up from
  // the index: 1 gives 0xffffff7f80001000, 2 gives 0xffffff7f80002000.
  for (const std::string& k : kexts) {
    char line[512];
    std::snprintf(line, sizeof line, "%5d %4d 0xffffff7f8%07x 0x%-8x 0x%-8x %s (1.0.0) <1 2 3>\n", index, 0,
                  index * 0x1000, 0x5000, 0x5000, k.c_str());
    out += line;
    ++index;
  }
  ctx.out(out);
  return 0;
}

// Loading here only changes lists in the machine record. An identifier goes into
// kextsAwaitingApproval on the first call, runOpen moves it to allowedKexts, and a second call
// adds it to loadedKexts, which kextstat prints.
int runKextload(ToolContext& ctx) {
  if (ctx.args().size() != 1) {
    ctx.err("usage: kextload /Library/Extensions/NAME.kext\n");
    return 64;
  }
  const std::string& arg = ctx.args().front();
  std::string why;
  const std::string folder = extensionFolder(ctx.store(), arg, &why);
  const std::string identifier = folder.empty() ? std::string() : bundleIdentifier(folder);
  // why is filled only when the folder was refused. If it is still empty here, the folder was
  // accepted and its Info.plist gave no identifier.
  if (identifier.empty()) {
    ctx.err("kextload: " + (why.empty() ? arg + ": no readable Contents/Info.plist with a CFBundleIdentifier" : why) +
            "\n");
    return 71;
  }
  auto edit = ctx.edit();
  if (!edit) return 1;
  SystemInfo& system = edit->machine().system;
  // The boot policy is checked before the approval list, so on Apple silicon an extension allowed
  // earlier is still refused while kextsAllowed is false, and a refused one is not queued for
  // approval.
  if (system.appleSilicon && !system.kextsAllowed) {
    ctx.err("kextload: " + arg + ": the boot policy allows no third-party kernel extensions\n");
    return 1;
  }
  if (holds(system.allowedKexts, identifier)) {
    addOnce(system.loadedKexts, identifier);
    return edit->commit() ? 0 : 1;
  }
  // The request is committed before the message is printed, so the user is told to allow it only
  // once runOpen can find it. Repeated attempts leave a single entry.
  addOnce(system.kextsAwaitingApproval, identifier);
  if (!edit->commit()) return 1;
  ctx.err("kextload: " + arg + " (" + identifier +
          ") was blocked: allow it in System Settings, Privacy & Security, then load it again\n");
  return kAwaitingApproval;
}

int runOpen(ToolContext& ctx) {
  const std::string url = ctx.args().size() == 1 ? ctx.args().front() : std::string();
  if (url.rfind(kSettingsScheme, 0) != 0) {
    ctx.err("open: only the system settings' addresses (" + std::string(kSettingsScheme) + "…) open here\n");
    return 1;
  }
  // sizeof counts the array's closing NUL, hence the minus one. For
  // "x-apple.systempreferences:com.apple.preference.security?Privacy" the pane becomes
  // "com.apple.preference.security" and the anchor "Privacy"; without a question mark the whole
  // rest is the pane.
  const std::string place = url.substr(sizeof kSettingsScheme - 1);
  const size_t question = place.find('?');
  const std::string pane = place.substr(0, question);
  const std::string anchor = question == std::string::npos ? std::string() : place.substr(question + 1);
  // Other panes and anchors succeed without touching the record, so exit status 0 does not mean
  // that anything was allowed.
  if (pane != kSecurityPane || !(anchor.empty() || anchor == "Privacy" || anchor == "General")) return 0;
  auto edit = ctx.edit();
  if (!edit) return 1;
  SystemInfo& system = edit->machine().system;
  // Every waiting extension is allowed at once, but none is loaded: kextload has to be called
  // again. The list is cleared only after the loop, which reads from it.
  for (const std::string& identifier : system.kextsAwaitingApproval) {
    addOnce(system.allowedKexts, identifier);
    ctx.out("Privacy & Security: allowed " + identifier + "\n");
  }
  system.kextsAwaitingApproval.clear();
  return edit->commit() ? 0 : 1;
}

int runBputil(ToolContext& ctx) {
  auto m = ctx.machine();
  if (!m) return 1;
  bool display = false;
  for (const std::string& a : ctx.args()) display = display || a == "-d" || a == "--display-policy";
  if (!display) {
    ctx.err("bputil: only the display of the policy (-d) is available on this machine\n");
    return 1;
  }
  // Only Apple silicon machines have this policy, the same condition under which runKextload
  // consults kextsAllowed.
  if (!m->system.appleSilicon) {
    ctx.err("bputil: this machine has no local boot policy\n");
    return 1;
  }
  ctx.out("Current local policy:\nOS Type                                       : macOS\n"
          "Security Mode                                 : Reduced Security (smb0): 1\n"
          "3rd Party Kexts Status                        (smb2): " +
          std::string(m->system.kextsAllowed ? "1" : "0") + "\n");
  return 0;
}

}  // namespace macsim
