#include "FuncLayer/LibOsInstaller/OsInstallerCore/Compatibility.h"

#include <algorithm>
#include <memory>
#include <regex>

#include "FuncLayer/LibOsInstaller/MacOsProductEntry.h"
#include "FuncLayer/LibOsInstaller/OsInstallerCore/Hardware.h"
#include "FuncLayer/Log/OcLog.h"

namespace {

// A product without a version matches every pattern.
bool versionMatches(const std::optional<std::string>& version, const char* pattern) {
  return !version || std::regex_search(*version, std::regex(pattern));
}

bool listHas(const std::vector<std::string>& list, const std::optional<std::string>& value) {
  return value && !list.empty() && std::find(list.begin(), list.end(), *value) != list.end();
}

}  // namespace

HardwareIdentity HardwareIdentity::of(std::shared_ptr<const Hardware> hardware) {
  HardwareIdentity id;
  id.boardID = [hardware] { return hardware->boardID(); };
  id.deviceID = [hardware] { return hardware->deviceID(); };
  id.modelIdentifier = [hardware] { return hardware->modelIdentifier(); };
  id.architecture = Hardware::architecture();
  return id;
}

bool isCompatible(const MacOsProductEntry* product, const HardwareIdentity& identity) {
  if (!product) return true;
  OcLog::Info("isCompatible begin...");
  const auto& version = product->osVersion;
  if (versionMatches(version, "^1[2-5]\\.") && identity.architecture == 1) return false;
  const auto board = identity.boardID ? identity.boardID() : std::nullopt;
  OcLog::Info("boardid: " + board.value_or("(null)"));
  if (listHas(product->supportedBoardIDs, board)) return true;
  const auto device = identity.deviceID ? identity.deviceID() : std::nullopt;
  OcLog::Info("deviceID: " + device.value_or("(null)"));
  if (version && versionMatches(version, "^1[1-9]\\.") && listHas(product->supportedDeviceIDs, device)) return true;
  if (versionMatches(version, "^10\\.")) {
    if (identity.architecture == 0) return false;
    const auto model = identity.modelIdentifier ? identity.modelIdentifier() : std::nullopt;
    OcLog::Info("modelIdentifier: " + model.value_or("(null)"));
    if (listHas(product->nonSupportedModels, model)) return false;
  }
  return true;
}
