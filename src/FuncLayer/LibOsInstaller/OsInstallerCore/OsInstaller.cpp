#include "FuncLayer/LibOsInstaller/OsInstallerCore/OsInstaller.h"

#include "FuncLayer/LibOsInstaller/OsInstallerCore/Hardware.h"
#include "FuncLayer/LibOsInstaller/OsInstallerCore/NetworkReachability.h"
#include "Platform/Dispatch.h"
#include "Platform/Paths.h"
#include "Platform/Plist.h"
#include "Platform/UserDefaults.h"

OsInstaller::OsInstaller(OsInstallerEnvironment environment)
    : environment_(std::move(environment)),
      identity_(environment_.identity ? *environment_.identity
                                      : HardwareIdentity::of(std::make_shared<const Hardware>())),
      osDownLoader_(std::make_shared<OsDownloader>(environment_.downloader)),
      uDiskBurner_(std::make_shared<CreateInstallUDisk>(environment_.downloader.writer)) {}

std::optional<std::string> OsInstaller::defaultCatalogAddress() {
  std::string setting = vc::UserDefaults::standard().stringValue(kCatalogUrlKey);
  if (!setting.empty()) return setting;
  // The simulated system's seed-catalog list, never the host's.
  auto seed = vc::Plist::parseFile(vc::Paths::macsimRoot() + kSeedCatalogPath);
  return seed ? seed->string("CustomerSeed") : std::nullopt;
}

void OsInstaller::initEnvironment(CatalogListing::ResultHandler listing, OsInstallerHandlers handlers) {
  listing_ = std::move(listing);
  progress_ = handlers.progress;
  osDownLoader_->initEnvironment(handlers);
  uDiskBurner_->initEnvironment(std::move(handlers));
}

bool OsInstaller::requestForAllMacOSVersion() {
  CatalogListing::Environment env;
  env.catalogAddress = environment_.catalogAddress ? environment_.catalogAddress : defaultCatalogAddress;
  env.identity = identity_;
  env.limits = environment_.limits;
  std::make_shared<CatalogListing>(std::move(env))->start(listing_, progress_);
  return true;
}

bool OsInstaller::isCompatible(const MacOsProductEntry* product) const { return ::isCompatible(product, identity_); }

void OsInstaller::burUdiskInstallerFromSu(std::shared_ptr<const MacOsProductEntry> product, const std::string& target) {
  osDownLoader_->downloadProduct(std::move(product), target);
}

void OsInstaller::burUdiskInstallerFromLocal(const std::string& path, const std::string& target) {
  uDiskBurner_->startBurInstallUDisk(path, target);
}

bool OsInstaller::canclueBurn(bool online) {
  if (online) {
    vc::Dispatch::global().async([downloader = osDownLoader_] { downloader->cancelDownload(); });
  } else {
    vc::Dispatch::global().async([writer = uDiskBurner_] { writer->cancleBurn(); });
  }
  return true;
}

bool OsInstaller::internetReachable() const {
  return environment_.reachable ? environment_.reachable() : NetworkReachability::internetReachable();
}
