/*
 * Turns a volume's stored fields into one line of display text, giving its size in decimal units.
 */
#include "FuncLayer/LibDiskPerf/DiskPerfEntry.h"

#include "fmt/format.h"

std::string DiskPerfEntry::getFormatedInfo() const {
  const char* disk = isExternal ? "External disk" : "Internal disk";
  // Exactly 1'000'000'000 bytes still shows as 1000.00 MB.
  const std::string size = volumeSize > 1'000'000'000 ? fmt::format("{:.2f} GB", volumeSize / 1e9)
                                                      : fmt::format("{:.2f} MB", volumeSize / 1e6);
  return fmt::format("{}, ({}, {}, {})", volumeName.value_or(""), disk, size, phydiskName.value_or(""));
}
