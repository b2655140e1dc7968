// MacOsProductEntry and PackageEntry: one macOS installer product of the
// software-update catalog, and one package file of it.
//
// Plain records: the catalog reader fills them, and once a record has been
// handed out in a product list nothing changes it, so it may be read from any
// thread (hand it on as std::shared_ptr<const MacOsProductEntry>). A missing
// catalog text leaves its field empty (nothing), a missing number 0.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class PackageEntry {
 public:
  std::optional<std::string> digest;
  int64_t size = 0;
  std::optional<std::string> integrityDataURL;
  std::optional<std::string> metadataURL;
  std::optional<std::string> url;
  int64_t integrityDataSize = 0;
};

class MacOsProductEntry {
 public:
  std::optional<std::string> osName;
  std::optional<std::string> osVersion;  // dot-separated numbers, major first
  int64_t fileSize = 0;                  // bytes of the main installer package
  std::optional<std::string> buildVer;
  std::optional<std::chrono::system_clock::time_point> postDate;
  std::optional<std::string> digestMd5;
  std::optional<std::string> downloadUrl;
  std::optional<std::string> metaInfoUrl;
  std::optional<std::string> osInstallAppBuddleID;
  std::vector<std::string> supportedBoardIDs;
  std::vector<std::string> supportedDeviceIDs;  // upper case
  std::vector<std::string> nonSupportedModels;
  std::optional<std::vector<std::shared_ptr<PackageEntry>>> componentsArray;
  std::optional<std::string> distributeUrl;
  // Where the catalog that listed the product came from: a file the catalog
  // gives no digest for is trusted only when this is https.
  std::optional<std::string> catalogUrl;
};
