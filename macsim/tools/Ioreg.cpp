// ioreg: the platform expert device of the simulated Mac, as text ("-l")
// or as a property list ("-a").
#include "Platform/Plist.h"
#include "tools/Tools.h"

namespace macsim {
namespace {

// One list of these feeds both output forms, so text and property list cannot disagree about a
// value.
struct Property {
  std::string key, value;
  bool data;  // printed as <"…"> and stored as data with a closing NUL
};

std::vector<Property> platformProperties(const SystemInfo& s) {
  return {{"IOPlatformSerialNumber", s.serialNumber, false},
          {"IOPlatformUUID", s.platformUuid, false},
          {"board-id", s.boardId, true},
          {"bridge-model", s.bridgeModel, true},
          {"compatible", s.modelIdentifier, true},
          {"manufacturer", "Apple Inc.", true},
          {"model", s.modelIdentifier, true},
          {"product-name", s.modelIdentifier, true}};
}

// Without the root the "+-o Root" line is dropped and the device's lines lose their two-space
// indent.
std::string text(const SystemInfo& s, bool withRoot) {
  std::string indent = withRoot ? "  " : "";
  std::string out = withRoot ? "+-o Root  <class IORegistryEntry, id 0x100000100, retain 14>\n" : "";
  out += indent + "+-o " + s.modelIdentifier + "  <class IOPlatformExpertDevice, id 0x100000110, registered, matched, active, busy 0 (0 ms), retain 42>\n";
  out += indent + "    {\n";
  for (const Property& p : platformProperties(s)) {
    out += indent + "      \"" + p.key + "\" = " + (p.data ? "<\"" + p.value + "\">" : "\"" + p.value + "\"") + "\n";
  }
  return out + indent + "    }\n";
}

vc::PlistValue plist(const SystemInfo& s) {
  vc::PlistValue node;
  node.set("IOObjectClass", "IOPlatformExpertDevice");
  node.set("IORegistryEntryName", s.modelIdentifier);
  for (const Property& p : platformProperties(s)) {
    // The closing NUL is built as std::string(1, '\0') because a "\0" literal would be taken as an
    // empty C string and add nothing. A five-character value is therefore stored as six bytes.
    if (p.data) node.set(p.key, vc::PlistData{p.value + std::string(1, '\0')});
    else node.set(p.key, p.value);
  }
  // The node is wrapped in an array of one, so a reader has to take the first element before
  // looking up keys.
  return vc::PlistValue(vc::PlistArray{node});
}

}  // namespace

int runIoreg(ToolContext& ctx) {
  auto m = ctx.machine();
  if (!m) return 1;
  // rooted affects only the text form, since plist() has no root entry to leave out. "-r" and
  // anything starting with "-rd", such as "-rd1", clear it. Other arguments, "-l" included, are
  // passed over without an error.
  bool archive = false, rooted = true;
  for (const std::string& a : ctx.args()) {
    if (a == "-a") archive = true;
    if (a == "-r" || a.rfind("-rd", 0) == 0) rooted = false;
  }
  ctx.out(archive ? vc::Plist::toXml(plist(m->system)) : text(m->system, rooted));
  return 0;
}

}  // namespace macsim
