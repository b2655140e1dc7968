/*
 * Converts a whole Machine to and from JSON text through nlohmann's per-type conversions. The
 * macro lines generate a to_json and from_json pair for each record, and the two functions at the
 * end start the recursion at Machine. Reading reports failure through its result, while writing
 * lets exceptions out to the caller.
 */
#include "model/MachineJson.h"

#include <nlohmann/json.hpp>

namespace nlohmann {
// The library looks up this template in its own namespace, so it has to be declared there, and
// ahead of the records below that hold optional fields.
template <typename T>
struct adl_serializer<std::optional<T>> {
  // An empty optional is still written, as null, so the key is present in the file.
  static void to_json(json& j, const std::optional<T>& v) {
    if (v) j = *v; else j = nullptr;
  }
  static void from_json(const json& j, std::optional<T>& v) {
    if (j.is_null()) v.reset(); else v = j.get<T>();
  }
};
}  // namespace nlohmann

namespace macsim {

// A field missing from its list is neither saved nor loaded, with no error, so a new record field
// must be added here too. Renaming one makes files with the old key load its default. Records come
// after those they contain, because the generated code needs the inner conversions declared first.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Stamp, size, mtimeNs, ctimeNs, inode)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(FsVolume, kind, fatVersion, label, name, fsUuid, volumeUuid,
                                                journaled, caseSensitive, totalBytes, usedBytes,
                                                allocationBlock, mountPoint)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Partition, index, offset, size, type, uuid, volume)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(SmartAttribute, id, name, value, worst, thresh, prefailure, raw)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(SmartRecord, protocol, model, serial, firmware, enabled, temperature,
                                                powerOnHours, powerCycles, attributes, criticalWarning,
                                                availableSpare, availableSpareThreshold, percentageUsed,
                                                dataUnitsRead, dataUnitsWritten, hostReads, hostWrites,
                                                controllerBusyTime, unsafeShutdowns, mediaErrors, errorLogEntries,
                                                pciVendor)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Disk, id, image, device, internal, removable, isVirtual, bus,
                                                mediaName, mediumType, smartStatus, blockSize, writable, size,
                                                scheme, tableId, stamp, partitions, volume, smart)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(ApfsVolume, id, name, roles, uuid, groupUuid, caseSensitive,
                                                fileVault, locked, passwordRecord, hint, sealed, quota, reserve,
                                                used, mountPoint)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Container, id, store, uuid, volumes)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Fault, tool, args, exitStatus, out, err, remaining)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(AsrScript, lines, exitStatus, lineIntervalMs)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(SystemInfo, productName, productVersion, buildVersion,
                                                modelIdentifier, modelName, boardId, bridgeModel, cpuBrand,
                                                cpuCount, memoryBytes, gpu, serialNumber, platformUuid, hasT2,
                                                appleSilicon, sipEnabled, kextsAllowed, bootVolume, loadedKexts,
                                                kextsAwaitingApproval, allowedKexts, extraFilesystems)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Machine, schema, system, disks, containers, faults, asr)

std::optional<Machine> machineFromJson(const std::string& text, std::string* why) {
  try {
    // parse throws on malformed text and get on a value of the wrong type; both end in the catch
    // below. "{}" is valid and gives a Machine made of defaults, with schema 1 and no disks.
    return nlohmann::json::parse(text).get<Machine>();
  } catch (const std::exception& e) {
    if (why) *why = e.what();
    return std::nullopt;
  }
}

std::string machineToJson(const Machine& machine) {
  // Keys come out in sorted order, so equal machines give equal text, which MachineStore::save
  // relies on to skip a write that changes nothing. dump throws on strings that are not UTF-8;
  // save catches that.
  return nlohmann::json(machine).dump(2) + "\n";
}

}  // namespace macsim
