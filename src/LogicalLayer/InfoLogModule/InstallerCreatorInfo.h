// InstallerCreatorInfo: usage reports of the bootable-installer maker (page
// "InstallerCreator"). Same contract as HomeInfo.
//
// Sizes are written as sizeText() says; durations as "<seconds> (s)".
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FuncLayer/LibOsInstaller/MacOsProductEntry.h"

class InstallerCreatorInfo {
 public:
  using ProductList = std::vector<std::shared_ptr<const MacOsProductEntry>>;

  // Up to 1 GiB: "%.2f MB" of bytes / 2^20, else "%.2f GB" of bytes / 2^30,
  // both in single precision; a negative count takes the MB form.
  static std::string sizeText(int64_t bytes);
  static std::string sizeText(uint64_t bytes);

  // An absent error is reported as "Unknown error".
  static void sendResultFetchDkgList(const ProductList& list, const std::optional<std::string>& error,
                                     uint64_t costTime);
  static void sendClickAddLocalPkg(const std::string& pkg, uint64_t filesize);
  static void sendClickSelectPKG(const std::string& pkg, int64_t filesize, const std::string& version);
  static void sendClickSelectTargetDisk(const std::string& disk, int64_t devsize);
  static void sendClickStartCreate(const std::string& pkg, int64_t filesize, const std::string& version,
                                   const std::string& disk, int64_t diskSize);
  // Sends nothing for an absent text.
  static void sendClickSwitchPowerOff(const std::optional<std::string>& switcher);
  static void sendResultInstallerCreate(const std::string& pkg, int64_t filesize, const std::string& version,
                                        const std::string& disk, int64_t diskSize, bool reuslt,
                                        const std::optional<std::string>& errorInfo, uint64_t costTime);
};
