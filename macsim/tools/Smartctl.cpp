// smartctl: the SMART tool of the simulated Mac, in the JSON layout of
// smartctl 7.3. Disks answer from their SMART record; a disk attached from a
// host block device (without a record) is handed to the system's smartctl
// ($MACSIM_HOST_SMARTCTL, else /usr/sbin/smartctl) with the device path in
// place of the identifier.
#include <ctime>
#include <nlohmann/json.hpp>

#include "Platform/ProcessRunner.h"
#include "model/Lookup.h"
#include "tools/Tools.h"

namespace macsim {
namespace {

using Json = nlohmann::ordered_json;

// smartctl's exit status bits.
constexpr int kCommandLine = 1, kOpenFailed = 2, kCommandFailed = 4, kDiskFailing = 8, kPrefailAttribute = 16,
              kErrorLog = 64;

// What the command line asked for. Since "-a" also prints the information section, info and all
// are tested together wherever that section is chosen.
struct Options {
  bool info = false, all = false, json = false;
  std::string smartSwitch;  // "on", "off" or empty
  std::string device;
  // Where the device stands among the arguments, so that handToHost can swap in the host's path
  // and leave the rest as given.
  size_t deviceIndex = 0;
};

// Reads the arguments left to right and stops at the first it cannot take, which goes into `bad`.
// "-s" counts only with "on" or "off" right after it; "-s" at the end, or "-s maybe", falls
// through to the next test and is reported as the unknown option "-s".
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& bad) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-i" || a == "--info") o.info = true;
    else if (a == "-a" || a == "--all") o.all = true;
    else if (a == "-j" || a == "--json") o.json = true;
    else if ((a == "-s" || a == "--smart") && i + 1 < args.size() && (args[i + 1] == "on" || args[i + 1] == "off")) o.smartSwitch = args[++i];
    else if (!a.empty() && a[0] == '-') {
      bad = a;
      return std::nullopt;
    } else if (o.device.empty()) {
      o.device = a;
      o.deviceIndex = i;
    } else {
      // A second device name is refused like an unknown option, so an answer is about one disk at
      // most.
      bad = a;
      return std::nullopt;
    }
  }
  return o;
}

// The part every JSON answer starts with, errors included. Json keeps keys in the order they are
// inserted, so the order in which base and the add functions run is the order of the printed
// sections.
Json base(const std::vector<std::string>& args) {
  // The tool's own name is not among `args` and is put first: "-j -a disk0" becomes ["smartctl",
  // "-j", "-a", "disk0"].
  Json argv = Json::array({"smartctl"});
  for (const auto& a : args) argv.push_back(a);
  Json out;
  out["json_format_version"] = {1, 0};
  out["smartctl"] = {{"version", {7, 3}},     {"svn_revision", "5338"}, {"platform_info", "x86_64-apple-darwin-macsim"},
                     {"build_info", "(macsim)"}, {"argv", argv}};
  // The number and the text are both made from this one reading of the clock, so they cannot
  // disagree.
  const std::time_t now = std::time(nullptr);
  char text[64] = "";
  std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y %Z", std::localtime(&now));
  out["local_time"] = {{"time_t", static_cast<int64_t>(now)}, {"asctime", text}};
  return out;
}

// Ends an answer: the status printed in the JSON is also the one returned, so a caller may rely on
// either. It prints the whole document and must therefore run once, last, after all sections are
// added.
int finish(ToolContext& ctx, Json& out, int exitStatus, const std::string& message = {}) {
  if (!message.empty()) out["smartctl"]["messages"] = Json::array({{{"string", message}, {"severity", "error"}}});
  out["smartctl"]["exit_status"] = exitStatus;
  ctx.out(out.dump(2) + "\n");
  return exitStatus;
}

// `r` may be null: a disk without a record is reported as "ata". The name is built from the disk's
// identifier, not from what was typed.
void addDevice(Json& out, const std::string& id, const SmartRecord* r) {
  const bool nvme = r && r->nvme();
  out["device"] = {{"name", "/dev/" + id}, {"info_name", "/dev/" + id}, {"type", nvme ? "nvme" : "ata"},
                   {"protocol", nvme ? "NVMe" : "ATA"}};
}

// An empty model in the record falls back to the disk's media name. A size of 1048576 bytes with
// 4096-byte blocks gives 256 blocks.
void addInfo(Json& out, const Disk& d, const SmartRecord& r) {
  out["model_name"] = r.model.empty() ? d.mediaName : r.model;
  out["serial_number"] = r.serial;
  out["firmware_version"] = r.firmware;
  if (r.nvme()) {
    out["nvme_pci_vendor"] = {{"id", r.pciVendor}, {"subsystem_id", r.pciVendor}};
    out["nvme_ieee_oui_identifier"] = 0;
    out["nvme_controller_id"] = 0;
    out["nvme_version"] = {{"string", "1.4"}, {"value", 66560}};
    out["nvme_number_of_namespaces"] = 1;
  }
  out["user_capacity"] = {{"blocks", d.size / d.blockSize}, {"bytes", d.size}};
  out["logical_block_size"] = d.blockSize;
  // The fields below exist for ATA disks only; an NVMe answer ends its information here.
  if (r.nvme()) return;
  out["rotation_rate"] = d.mediumType == "rotational" ? 7200 : 0;
  out["ata_version"] = {{"string", "ACS-4 T13/BSR INCITS 529 revision 5"}, {"major_value", 4092}, {"minor_value", 94}};
  out["sata_version"] = {{"string", "SATA 3.3"}, {"value", 511}};
  out["smart_support"] = {{"available", true}, {"enabled", r.enabled}};
}

// The flags are told three ways that must agree: a prefailure attribute has 51, "PO--CK " and
// prefailure true, any other has 50, "-O--CK " and false. A change to one needs the same change in
// the other two.
Json attributeRow(const SmartAttribute& a) {
  const std::string flags = std::string(a.prefailure ? "P" : "-") + "O--CK ";
  return {{"id", a.id},
          {"name", a.name},
          {"value", a.value},
          {"worst", a.worst},
          {"thresh", a.thresh},
          {"when_failed", SmartRecord::failingNow(a) ? "now" : ""},
          {"flags",
           {{"value", a.prefailure ? 51 : 50},
            {"string", flags},
            {"prefailure", a.prefailure},
            {"updated_online", true},
            {"performance", false},
            {"error_rate", false},
            {"event_count", true},
            {"auto_keep", true}}},
          {"raw", {{"value", a.raw}, {"string", std::to_string(a.raw)}}}};
}

// The "-a" sections after the information; returns the exit status bits.
int addHealth(Json& out, const SmartRecord& r) {
  int status = 0;
  if (r.nvme()) {
    out["smart_status"] = {{"passed", r.passed()}, {"nvme", {{"value", r.criticalWarning}}}};
    out["nvme_smart_health_information_log"] = {
        {"critical_warning", r.criticalWarning},   {"temperature", r.temperature},
        {"available_spare", r.availableSpare},     {"available_spare_threshold", r.availableSpareThreshold},
        {"percentage_used", r.percentageUsed},     {"data_units_read", r.dataUnitsRead},
        {"data_units_written", r.dataUnitsWritten}, {"host_reads", r.hostReads},
        {"host_writes", r.hostWrites},             {"controller_busy_time", r.controllerBusyTime},
        {"power_cycles", r.powerCycles},           {"power_on_hours", r.powerOnHours},
        {"unsafe_shutdowns", r.unsafeShutdowns},   {"media_errors", r.mediaErrors},
        {"num_err_log_entries", r.errorLogEntries}, {"warning_temp_time", 0},
        {"critical_comp_time", 0}};
    // Bits add up: a critical warning together with logged errors returns 8 + 64 = 72.
    if (r.criticalWarning) status |= kDiskFailing;
    if (r.errorLogEntries > 0) status |= kErrorLog;
  } else {
    out["smart_status"] = {{"passed", r.passed()}};
    Json table = Json::array();
    for (const SmartAttribute& a : r.attributes) {
      table.push_back(attributeRow(a));
      // A failing attribute that is not prefailure still shows "now" in its row, but sets no
      // status bit.
      if (a.prefailure && SmartRecord::failingNow(a)) status |= kPrefailAttribute;
    }
    out["ata_smart_attributes"] = {{"revision", 1}, {"table", table}};
    if (!r.passed()) status |= kDiskFailing;
  }
  // Common to both kinds of disk; an NVMe answer thus has hours, cycles and temperature here as
  // well as in its log.
  out["power_on_time"] = {{"hours", r.powerOnHours}};
  out["power_cycle_count"] = r.powerCycles;
  out["temperature"] = {{"current", r.temperature}};
  return status;
}

// Runs the host's tool and passes on its output and status unchanged, so the JSON here is the
// host's and not built by base or finish.
int handToHost(ToolContext& ctx, const Disk& d, const Options& o) {
  vc::ProcessSpec spec;
  const char* host = std::getenv("MACSIM_HOST_SMARTCTL");
  // A variable that is set but empty counts as unset.
  spec.program = host && *host ? host : "/usr/sbin/smartctl";
  spec.args = ctx.args();
  // Only the device changes: "-j -a disk4" with deviceIndex 2 becomes "-j -a" and the disk's host
  // path. The index fits because parseOptions counted over these same arguments.
  spec.args[o.deviceIndex] = d.device;
  spec.timeout = std::chrono::seconds(120);
  const vc::ProcessResult r = vc::ProcessRunner::shared().run(spec);
  ctx.out(r.out);
  ctx.err(r.err);
  if (!r.started) ctx.err(r.startError + "\n");
  // A run that never started, was killed by a signal or ran out of time has no exit status worth
  // passing on; it is reported as a failed open.
  return r.started && r.termSignal == 0 && !r.timedOut ? r.exitStatus : kOpenFailed;
}

// A switch of SMART is kept in the machine.
int switchSmart(ToolContext& ctx, const std::string& id, bool on) {
  auto edit = ctx.edit();
  if (!edit) return kOpenFailed;
  // The caller's disk is const, so the disk is looked up again by identifier in the machine being
  // edited. If it or its record is gone, nothing is changed and the commit alone decides the
  // result.
  Disk* d = edit->machine().findDisk(id);
  if (d && d->smart) d->smart->enabled = on;
  return edit->commit() ? 0 : kCommandFailed;
}

int answerFromRecord(ToolContext& ctx, Json& out, const Disk& d, const Options& o) {
  const SmartRecord* r = d.smart ? &*d.smart : nullptr;
  addDevice(out, d.id, r);
  // Without a record, plain information still succeeds with status 0, while "-a" or "-s" asks for
  // something the disk lacks and returns 4.
  if (!r) {
    out["model_name"] = d.mediaName;
    out["user_capacity"] = {{"blocks", d.size / d.blockSize}, {"bytes", d.size}};
    out["smart_support"] = {{"available", false}};
    if (!o.smartSwitch.empty() || o.all) {
      return finish(ctx, out, kCommandFailed, "SMART support is: Unavailable - device lacks SMART capability.");
    }
    return finish(ctx, out, 0);
  }
  int status = 0;
  // An NVMe disk ignores "-s" without an error. A failed switch leaves its bit in the status and
  // the answer goes on.
  if (!o.smartSwitch.empty() && !r->nvme()) status |= switchSmart(ctx, d.id, o.smartSwitch == "on");
  if (o.info || o.all) addInfo(out, d, *r);
  if (o.all) {
    // `r` was read before the switch ran, so "-s on" in the same command must count as enabled
    // here; otherwise "-s on -a" would be refused on a disk that was off.
    if (!r->nvme() && !r->enabled && o.smartSwitch != "on") {
      return finish(ctx, out, kCommandFailed, "SMART Disabled. Use option -s with argument 'on' to enable it.");
    }
    status |= addHealth(out, *r);
  }
  return finish(ctx, out, status);
}

}  // namespace

// Errors in the arguments are answered in JSON even without "-j", and before the machine is read.
// A machine that cannot be read gives only the status, with no JSON.
int runSmartctl(ToolContext& ctx) {
  std::string bad;
  auto o = parseOptions(ctx.args(), bad);
  Json out = base(ctx.args());
  if (!o) return finish(ctx, out, kCommandLine, "=======> UNRECOGNIZED OPTION: " + bad);
  if (o->device.empty()) {
    return finish(ctx, out, kCommandLine, "ERROR: smartctl requires a device name as the final command-line argument.");
  }
  auto m = ctx.machine();
  if (!m) return kOpenFailed;
  Target t = lookup(*m, ctx.store(), o->device);
  // A target can be found and still have no whole disk behind it; the two cases get different
  // messages and statuses below.
  Disk* d = t ? m->findDisk(t.wholeId()) : nullptr;
  if (!t) return finish(ctx, out, kOpenFailed, "Smartctl open device: " + o->device + " failed: No such device");
  if (!d) return finish(ctx, out, kCommandLine, o->device + ": Unable to detect device type");
  // This comes before the test for "-j" because the host's tool can answer in plain text too. A
  // disk with both a host device and a record is answered from the record.
  if (!d->device.empty() && !d->smart) return handToHost(ctx, *d, *o);
  if (!o->json) {
    ctx.err("smartctl: this machine answers only in JSON (-j)\n");
    return kCommandLine;
  }
  return answerFromRecord(ctx, out, *d, *o);
}

}  // namespace macsim
