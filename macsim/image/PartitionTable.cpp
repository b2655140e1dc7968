#include "image/PartitionTable.h"

#include <nlohmann/json.hpp>

#include "image/BootSector.h"
#include "image/HostTools.h"
#include "model/Guid.h"

namespace macsim::PartitionTable {
namespace {

// "disk.img12" -> 12: the slot number ends the node name.
int slotOf(const std::string& node) {
  size_t i = node.size();
  while (i > 0 && std::isdigit(static_cast<unsigned char>(node[i - 1]))) --i;
  return i == node.size() ? 0 : std::atoi(node.c_str() + i);
}

std::string mbrType(const std::string& text) {
  unsigned long v = std::strtoul(text.c_str(), nullptr, 16);
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02lx", v & 0xff);
  return buf;
}

TableEntry entryFrom(const nlohmann::json& p, bool gpt) {
  TableEntry e;
  e.index = slotOf(p.value("node", std::string()));
  e.startLba = p.value("start", uint64_t{0});
  e.sizeLba = p.value("size", uint64_t{0});
  std::string type = p.value("type", std::string());
  e.type = gpt ? Guid::upper(type) : mbrType(type);
  e.uuid = Guid::upper(p.value("uuid", std::string()));
  e.name = p.value("name", std::string());
  return e;
}

}  // namespace

std::optional<TableInfo> read(const std::string& path, std::string* why) {
  if (BootSector::isWholeDiskVolume(path)) return TableInfo{};
  auto result = HostTools::run("sfdisk", {"--json", "--", path});
  TableInfo info;
  if (!result.started) {
    if (why) *why = HostTools::failure("sfdisk", result);
    return std::nullopt;
  }
  if (result.exitStatus != 0) return info;  // no recognized table
  try {
    auto pt = nlohmann::json::parse(result.out).at("partitiontable");
    std::string label = pt.value("label", std::string());
    bool gpt = label == "gpt";
    info.scheme = gpt ? "GPT" : label == "dos" ? "MBR" : "";
    if (info.scheme.empty()) return TableInfo{};
    info.id = gpt ? Guid::upper(pt.value("id", std::string())) : pt.value("id", std::string());
    info.sectorSize = pt.value("sectorsize", 512u);
    info.firstLba = pt.value("firstlba", uint64_t{0});
    info.lastLba = pt.value("lastlba", uint64_t{0});
    for (const auto& p : pt.value("partitions", nlohmann::json::array())) info.entries.push_back(entryFrom(p, gpt));
  } catch (const std::exception& e) {
    if (why) *why = std::string("sfdisk output not understood: ") + e.what();
    return std::nullopt;
  }
  return info;
}

static std::string script(const TableInfo& table) {
  bool gpt = table.scheme == "GPT";
  std::string s = gpt ? "label: gpt\n" : "label: dos\n";
  if (!table.id.empty()) s += "label-id: " + table.id + "\n";
  s += "unit: sectors\n";
  if (gpt) s += "first-lba: 34\n";
  for (const TableEntry& e : table.entries) {
    s += "start=" + std::to_string(e.startLba) + ", size=" + std::to_string(e.sizeLba) + ", type=" +
         (gpt ? e.type : e.type.substr(2));
    if (gpt) s += ", uuid=" + (e.uuid.empty() ? Guid::random() : e.uuid);
    // Only fixed names reach the script; it has no quoting for others.
    if (gpt && e.name == "EFI System Partition") s += ", name=\"EFI System Partition\"";
    s += "\n";
  }
  return s;
}

bool write(const std::string& path, const TableInfo& table, std::string* why) {
  auto result = HostTools::run("sfdisk",
                               {"--quiet", "--no-reread", "--no-tell-kernel", "--wipe", "always",
                                "--wipe-partitions", "never", "--", path},
                               script(table));
  if (!result.ok() && why) *why = HostTools::failure("sfdisk", result);
  return result.ok();
}

bool remove(const std::string& path, int index, std::string* why) {
  auto result = HostTools::run("sfdisk", {"--quiet", "--no-reread", "--no-tell-kernel", "--delete", "--", path,
                                          std::to_string(index)});
  if (!result.ok() && why) *why = HostTools::failure("sfdisk", result);
  return result.ok();
}

}  // namespace macsim::PartitionTable
