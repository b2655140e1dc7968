// PartitionTable: reads and writes GPT and MBR partition tables of a backing
// file through sfdisk (DeviceCommand: argv and a script on standard input;
// nothing from a user reaches the script but numbers and checked type codes).
// A change returns once the device took it (Backing::close), and fails with
// the system's words when the device failed a write.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace macsim {

struct TableEntry {
  int index = 0;          // slot number (GPT entry / MBR partition number)
  uint64_t startLba = 0;
  uint64_t sizeLba = 0;
  std::string type;       // GPT GUID upper case, or MBR "0x0c"
  std::string uuid;       // GPT unique GUID (empty on MBR)
  std::string name;       // GPT partition name
};

struct TableInfo {
  std::string scheme;     // "GPT", "MBR" or "" (no table)
  std::string id;         // GPT disk GUID or MBR signature "0x1234abcd"
  uint32_t sectorSize = 512;
  uint64_t firstLba = 0, lastLba = 0;
  std::vector<TableEntry> entries;
};

namespace PartitionTable {

// The table of `path`, or an empty scheme when it holds none. nullopt when
// sfdisk cannot read the file at all.
std::optional<TableInfo> read(const std::string& path, std::string* why = nullptr);
// Replaces the table of `path` (entries need startLba, sizeLba, type; GPT
// uuids are made when empty). Old file-system signatures inside the new
// partitions are left alone; the caller formats what it wants formatted.
bool write(const std::string& path, const TableInfo& table, std::string* why);
bool remove(const std::string& path, int index, std::string* why);
// Gives partition `index` the `type` (a GPT GUID, or MBR "0x0c") in a table of `scheme`.
bool setType(const std::string& path, const std::string& scheme, int index, const std::string& type, std::string* why);

}  // namespace PartitionTable
}  // namespace macsim
