// OsInstaller: the installer maker's facade. Lists the macOS installers of
// the software-update catalog, makes a bootable USB installer from a catalog
// product (its downloader, which has a writer of its own) or from a local
// package (its own writer), and cancels a write.
//
// The catalog address is a setting: the user default kCatalogUrlKey, else the
// system's seed-catalog property list ("CustomerSeed"). There is no built-in
// address.
//
// Threads: methods from any thread. canclueBurn() returns at once; the
// cancel runs on the global pool and may take a few seconds there.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "FuncLayer/LibOsInstaller/OsInstallerCore/CatalogListing.h"
#include "FuncLayer/LibOsInstaller/OsInstallerCore/OsDownloader.h"

struct OsInstallerEnvironment {
  std::function<std::optional<std::string>()> catalogAddress;  // empty: defaultCatalogAddress
  std::optional<HardwareIdentity> identity;                       // none: this Mac's (Hardware)
  InstallerHttp::Limits limits;
  DownloaderEnvironment downloader;
  std::function<bool()> reachable;  // empty: NetworkReachability::internetReachable
};

class OsInstaller {
 public:
  static constexpr const char* kCatalogUrlKey = "softwareUpdateCatalogURL";
  static constexpr const char* kSeedCatalogPath =
      "/System/Library/PrivateFrameworks/Seeding.framework/Resources/SeedCatalogs.plist";

  explicit OsInstaller(OsInstallerEnvironment environment = {});

  void initEnvironment(CatalogListing::ResultHandler listing, OsInstallerHandlers handlers);
  bool requestForAllMacOSVersion();
  bool isCompatible(const MacOsProductEntry* product) const;
  void burUdiskInstallerFromSu(std::shared_ptr<const MacOsProductEntry> product, const std::string& target);
  void burUdiskInstallerFromLocal(const std::string& path, const std::string& target);
  // true: the downloader (which cancels its writer); false: the local writer.
  bool canclueBurn(bool online);

  bool internetReachable() const;
  static std::optional<std::string> defaultCatalogAddress();

 private:
  const OsInstallerEnvironment environment_;
  const HardwareIdentity identity_;
  CatalogListing::ResultHandler listing_;
  CatalogListing::ProgressHandler progress_;
  std::shared_ptr<OsDownloader> osDownLoader_;
  std::shared_ptr<CreateInstallUDisk> uDiskBurner_;
};
