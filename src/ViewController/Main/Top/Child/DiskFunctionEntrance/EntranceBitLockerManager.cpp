#include "ViewController/Main/Top/Child/DiskFunctionEntrance/EntranceBitLockerManager.h"

#include <nlohmann/json.hpp>

EntranceBitLockerRequest& EntranceBitLockerRequest::operator=(const EntranceBitLockerRequest& other) {
  if (this == &other) return *this;
  clearCredentials();
  volumeID = other.volumeID;
  volume = other.volume;
  phyDiskID = other.phyDiskID;
  phyDiskName = other.phyDiskName;
  recoveryID = other.recoveryID;
  errorId = other.errorId;
  errorDetail = other.errorDetail;
  password = other.password;
  recoveryKey = other.recoveryKey;
  bekFile = other.bekFile;
  return *this;
}

std::shared_ptr<EntranceBitLockerRequest> EntranceBitLockerManager::currentVolumeData() const {
  std::lock_guard lock(lock_);
  return current_;
}

void EntranceBitLockerManager::setCurrentVolumeData(std::shared_ptr<EntranceBitLockerRequest> request) {
  std::lock_guard lock(lock_);
  current_ = std::move(request);
}

std::vector<std::string> EntranceBitLockerManager::getRecoveryKeyID(const std::string& keyID) {
  const nlohmann::json parsed = nlohmann::json::parse(keyID, nullptr, false);
  if (!parsed.is_object()) return {};
  const auto found = parsed.find("recovery_passphrase");
  if (found == parsed.end() || !found->is_array()) return {};
  std::vector<std::string> ids;
  for (const auto& id : *found) {
    if (id.is_string()) ids.push_back(id.get<std::string>());
  }
  return ids;
}
