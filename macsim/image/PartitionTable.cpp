#include "image/PartitionTable.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "image/BootSector.h"
#include "image/HostTools.h"
#include "Platform/MbrListing.h"
#include "image/Backing.h"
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

// sfdisk lists one partition per EBR and only the first container; the
// kernel and libblkid list every entry of all four slots. The list is theirs,
// as the disk's readers in this system take it (vc::MbrListing); sfdisk's
// stands where the bytes cannot be read.
void mbrEntries(const std::string& path, TableInfo& info) {
  const auto backing = Backing::open(path, O_RDONLY);
  if (!backing) return;
  const uint32_t sectorSize = info.sectorSize ? info.sectorSize : 512;
  const uint64_t bytes = backing->size();
  auto readRecord = [&](uint64_t sector, uint8_t* out) {
    return backing->read(sector * sectorSize, reinterpret_cast<char*>(out), vc::MbrListing::kRecordBytes);
  };
  uint8_t mbr[vc::MbrListing::kRecordBytes];
  const bool read = bytes > 0 && readRecord(0, mbr);
  const vc::MbrListing::Listing listing =
      read ? vc::MbrListing::read(mbr, bytes / sectorSize, readRecord) : vc::MbrListing::Listing{};
  using End = vc::MbrListing::Listing::End;
  if (!read || !(listing.usable() || listing.end == End::NoSignature)) return;
  std::vector<vc::MbrListing::Entry> all = listing.partitions;
  all.insert(all.end(), listing.containers.begin(), listing.containers.end());
  std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.number < b.number; });
  info.entries.clear();
  for (const vc::MbrListing::Entry& e : all) {
    char type[8];
    std::snprintf(type, sizeof type, "0x%02x", unsigned(e.type));
    TableEntry entry;
    entry.index = int(e.number);
    entry.startLba = e.first;
    entry.sizeLba = e.count;
    entry.type = type;
    info.entries.push_back(entry);
  }
}

// sfdisk's change of the table, done once the device took it. The backing
// is held from before sfdisk starts, so that its flush tells of a write
// back sfdisk's own close left to the kernel, or failed after sfdisk's own
// flush: the kernel tells each descriptor open at the failure.
bool change(const std::string& path, const DeviceCommand& command, std::string* why) {
  auto held = Backing::open(path, O_RDONLY);
  if (!held) {
    if (why) *why = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  const vc::ProcessResult result = HostTools::runCommand(command, path);
  if (!held->close()) {
    if (why) *why = held->error();
    return false;
  }
  if (!result.ok() && why) *why = HostTools::failure("sfdisk", result);
  return result.ok();
}

}  // namespace

std::optional<TableInfo> read(const std::string& path, std::string* why) {
  if (BootSector::isWholeDiskVolume(path)) return TableInfo{};  // a whole-disk volume
  auto result = HostTools::runCommand(DeviceCommand::readTable(), path);
  TableInfo info;
  if (!result.started) {
    if (why) *why = HostTools::failure("sfdisk", result);
    return std::nullopt;
  }
  if (result.exitStatus != 0) return info;  // no recognized table
  try {
    // sfdisk may say something first ("omitting empty partition (5)") on the same stream.
    const size_t json = result.out.find('{');
    if (json == std::string::npos) throw std::runtime_error("no JSON");
    auto pt = nlohmann::json::parse(result.out.substr(json)).at("partitiontable");
    std::string label = pt.value("label", std::string());
    bool gpt = label == "gpt";
    info.scheme = gpt ? "GPT" : label == "dos" ? "MBR" : "";
    if (info.scheme.empty()) return TableInfo{};
    info.id = gpt ? Guid::upper(pt.value("id", std::string())) : pt.value("id", std::string());
    info.sectorSize = pt.value("sectorsize", 512u);
    info.firstLba = pt.value("firstlba", uint64_t{0});
    info.lastLba = pt.value("lastlba", uint64_t{0});
    for (const auto& p : pt.value("partitions", nlohmann::json::array())) info.entries.push_back(entryFrom(p, gpt));
    if (!gpt) mbrEntries(path, info);
  } catch (const std::exception& e) {
    if (why) *why = std::string("sfdisk output not understood: ") + e.what();
    return std::nullopt;
  }
  return info;
}

bool write(const std::string& path, const TableInfo& table, std::string* why) {
  return change(path, DeviceCommand::writeTable(table), why);
}

bool remove(const std::string& path, int index, std::string* why) { return change(path, DeviceCommand::remove(index), why); }

bool setType(const std::string& path, const std::string& scheme, int index, const std::string& type, std::string* why) {
  return change(path, DeviceCommand::setType(index, scheme == "GPT" ? type : type.substr(2)), why);
}

}  // namespace macsim::PartitionTable
