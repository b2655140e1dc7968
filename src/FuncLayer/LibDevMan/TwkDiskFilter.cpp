/*
 * Decides from a disk's information dictionary whether the disk is shown, through a chain of tests
 * in which the first hit returns.
 */
#include "FuncLayer/LibDevMan/TwkDiskFilter.h"

#include "FuncLayer/LibDevMan/TwkPlistField.h"
#include "FuncLayer/LibDevMan/TwkTextMatch.h"

namespace {

// A missing value counts as equal to every text.
bool matches(const vc::PlistValue& info, std::string_view key, std::string_view text) {
  const auto value = TwkPlistField::Text(info, key);
  return !value || TwkTextMatch::EqualsNoCase(value, text);
}

}  // namespace

bool TwkDiskFilter::filterDisk(const std::optional<vc::PlistValue>& info) {
  if (!info) return false;
  // A disk without "BusProtocol" stops here, since a missing value matches; one that has it but
  // lacks "VirtualOrPhysical" is shown by the next test.
  if (matches(*info, "BusProtocol", "Disk Image")) return false;
  if (matches(*info, "VirtualOrPhysical", "Unknown")) return true;
  if (matches(*info, "VirtualOrPhysical", "Physical")) return true;
  if (matches(*info, "Content", "GUID_partition_scheme")) return true;
  if (TwkPlistField::Has(*info, "APFSPhysicalStores")) return false;
  return TwkPlistField::Bool(*info, "Writable");
}
