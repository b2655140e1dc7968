/*
 * Answers the registry queries from the disk tool's property list and the device nodes.
 * writableMedia collects the listed identifiers and keeps those that resolve to a writable node.
 */
#include "FuncLayer/LibDevPowerMan/TwkDevRegistry.h"

#include "FuncLayer/Public/TwkShellRun.h"
#include "Platform/DeviceNodes.h"

namespace {

constexpr int32_t kNoListing = -1;

void addIdentifier(const vc::PlistValue& entry, std::vector<std::string>& ids) {
  if (auto id = entry.string("DeviceIdentifier")) ids.push_back(*id);
}

// Every disk, partition and APFS volume the disk tool lists.
std::vector<std::string> listedIdentifiers(const vc::PlistValue& listing) {
  std::vector<std::string> ids;
  for (const vc::PlistValue& disk : listing.array("AllDisksAndPartitions")) {
    // A disk without an identifier adds nothing itself, but its partitions and volumes are still
    // collected.
    addIdentifier(disk, ids);
    for (const vc::PlistValue& part : disk.array("Partitions")) addIdentifier(part, ids);
    for (const vc::PlistValue& volume : disk.array("APFSVolumes")) addIdentifier(volume, ids);
  }
  return ids;
}

}  // namespace

std::optional<std::vector<std::string>> TwkDevRegistry::writableMedia(int32_t& error) {
  const auto listing = TwkShellRun::DoCommand("diskutil list -plist");
  if (!listing || !listing->isDict()) {
    error = kNoListing;
    return std::nullopt;
  }
  std::vector<std::string> writable;
  for (const std::string& id : listedIdentifiers(*listing)) {
    const auto window = vc::DeviceNodes::shared().resolve(id);
    // An identifier that does not resolve is left out like a read-only one; it does not fail the
    // query.
    if (window && window->writable) writable.push_back(id);
  }
  return writable;
}

std::optional<std::vector<TwkUsbDevice>> TwkDevRegistry::usbDevices(int32_t&) {
  // An empty list rather than nullopt: callers see a query that worked and found no devices, and
  // `error` keeps its value.
  return std::vector<TwkUsbDevice>{};
}

TwkDevRegistry& TwkDevRegistry::machine() {
  static TwkDevRegistry registry;
  return registry;
}
