#include "FuncLayer/LibOsInstaller/OsInstallerCore/OsDownloader.h"

#include <cmath>
#include <filesystem>
#include <map>

#include "FuncLayer/LibOsInstaller/MacOsProductEntry.h"
#include "FuncLayer/LibOsInstaller/OsInstallerCore/FileDigest.h"
#include "FuncLayer/LibOsInstaller/OsInstallerCore/OsInstallerCodes.h"
#include "FuncLayer/LibOsInstaller/OsInstallerCore/SafeName.h"
#include "FuncLayer/Log/OcLog.h"
#include "Platform/Paths.h"

namespace fs = std::filesystem;
using namespace OsInstallerCodes;

namespace {

bool hasDigest(const std::optional<std::string>& digest) { return digest && !digest->empty(); }

// What the installer is told a downloaded file was checked against.
std::map<std::string, std::string> checkedDigests(const std::string& name, const std::optional<std::string>& digest) {
  if (!hasDigest(digest)) return {};
  return {{name, *digest}};
}

// A file the catalog gives no digest for is trusted only as far as https
// carries the catalog's word: both must have come over it.
std::string unverifiedRefusal(const std::string& url, const std::optional<std::string>& catalogUrl) {
  if (!catalogUrl || !InstallerHttp::isHttps(*catalogUrl)) {
    return "the catalog gives no digest for it and did not come over https";
  }
  if (!InstallerHttp::isHttps(url)) return "the catalog gives no digest for it and it is not served over https";
  return {};
}

// A complete file from an earlier creation, as this one would accept it.
bool reusable(const std::string& path, const std::string& url, int64_t size, const std::optional<std::string>& digest,
              const std::optional<std::string>& catalogUrl) {
  if (!hasDigest(digest) && !unverifiedRefusal(url, catalogUrl).empty()) return false;
  return FileDigest::mismatch(path, size, digest).empty();
}

}  // namespace

OsDownloader::OsDownloader(DownloaderEnvironment environment)
    : environment_(std::move(environment)), uDiskBurner_(environment_.writer) {}

OsDownloader::~OsDownloader() {
  bUserCancel_ = true;
  std::thread worker;
  {
    std::lock_guard lock(m_);
    worker = std::move(worker_);
  }
  if (worker.joinable() && worker.get_id() != std::this_thread::get_id()) worker.join();
  else if (worker.joinable()) worker.detach();
}

void OsDownloader::initEnvironment(OsInstallerHandlers handlers) {
  uDiskBurner_.initEnvironment(handlers);
  std::lock_guard lock(m_);
  handlers_ = std::move(handlers);
}

bool OsDownloader::checkIsOsVerBelow11(const MacOsProductEntry* product) {
  if (!product || !product->osVersion) return false;
  const std::string& v = *product->osVersion;
  int major = 0;
  for (size_t i = 0; i < v.size() && i < 9 && std::isdigit(static_cast<unsigned char>(v[i])); ++i) major = major * 10 + (v[i] - '0');
  return major < 11;
}

std::optional<std::string> OsDownloader::getDefaultDownloaDirPath(const MacOsProductEntry& product) const {
  const std::string name = product.osName.value_or("") + "_" + product.osVersion.value_or("") + "_" +
                           product.buildVer.value_or("");
  if (!SafeName::isComponent(name)) return std::nullopt;
  const std::string downloads = environment_.downloadsFolder ? environment_.downloadsFolder() : vc::Paths::downloadsFolder();
  return downloads + "/" + name;
}

void OsDownloader::downloadProduct(std::shared_ptr<const MacOsProductEntry> product, const std::string& target) {
  std::lock_guard lock(m_);
  if (worker_.joinable() || bUserCancel_) return;  // one download per downloader
  worker_ = std::thread([this, product = std::move(product), target] { run(product, target); });
}

void OsDownloader::fail(const std::string& why) {
  OcLog::Error("download failed: " + why);
  if (bUserCancel_) return;
  OsInstallerHandlers h;
  {
    std::lock_guard lock(m_);
    h = handlers_;
  }
  if (h.finished) h.finished(kStepDownload, kDownloadFailed, why);
}

void OsDownloader::reportDownload(double percent) {
  if (bUserCancel_ || std::floor(percent) <= std::floor(downloadProgress_)) return;
  downloadProgress_ = percent;
  OsInstallerHandlers h;
  {
    std::lock_guard lock(m_);
    h = handlers_;
  }
  if (h.progress) h.progress(kStepDownload, percent);
}

void OsDownloader::run(std::shared_ptr<const MacOsProductEntry> product, std::string target) {
  if (!product) {
    fail("no product");
    return;
  }
  downloadProgress_ = 0;
  auto folder = getDefaultDownloaDirPath(*product);
  if (!folder) {
    fail("the product's name cannot name a folder");
    return;
  }
  std::error_code ec;
  fs::create_directories(*folder, ec);
  if (ec) OcLog::Info("Failed to create folder: " + ec.message());
  if (checkIsOsVerBelow11(product.get())) runDistribution(*product, *folder, target);
  else runPackage(*product, *folder, target);
}

std::optional<std::string> OsDownloader::fetch(const std::optional<std::string>& url, const std::string& folder,
                                               int64_t size, const std::optional<std::string>& digest,
                                               const std::optional<std::string>& catalogUrl,
                                               const std::function<void(double)>& fraction) {
  auto name = url ? SafeName::fileNameOfUrl(*url) : std::nullopt;
  if (!name) {
    fail("the catalog names no safe file: " + url.value_or("(none)"));
    return std::nullopt;
  }
  if (std::string why = InstallerHttp::refusal(*url); !why.empty()) {
    fail(*name + ": " + why);
    return std::nullopt;
  }
  if (!hasDigest(digest)) {
    if (std::string why = unverifiedRefusal(*url, catalogUrl); !why.empty()) {
      fail(*name + ": " + why);
      return std::nullopt;
    }
  }
  const std::string path = folder + "/" + *name, part = path + ".part";
  OcLog::Info("default dowload filePath: " + path);
  std::error_code ec;
  fs::remove(path, ec);
  auto result = InstallerHttp::download(*url, part, environment_.limits, [&](uint64_t have, uint64_t total) {
    const double whole = size > 0 ? static_cast<double>(size) : static_cast<double>(total);
    if (whole > 0) fraction(std::min(1.0, static_cast<double>(have) / whole));
  }, &bUserCancel_);
  if (result.cancelled || bUserCancel_) return std::nullopt;
  if (!result.ok()) {
    fail(result.error);
    return std::nullopt;
  }
  // Without a digest, only the host the catalog named vouches for the bytes.
  if (!hasDigest(digest) && (!InstallerHttp::isHttps(result.effectiveUrl) ||
                             InstallerHttp::hostOf(result.effectiveUrl) != InstallerHttp::hostOf(*url))) {
    fs::remove(part, ec);
    fail(*name + ": the catalog gives no digest for it and it came from another host: " + result.effectiveUrl);
    return std::nullopt;
  }
  if (std::string why = FileDigest::mismatch(part, size, digest); !why.empty()) {
    fs::remove(part, ec);
    fail(*name + ": " + why);
    return std::nullopt;
  }
  fs::rename(part, path, ec);
  if (ec) {
    fail("cannot keep " + path + ": " + ec.message());
    return std::nullopt;
  }
  return path;
}

bool OsDownloader::runPackage(const MacOsProductEntry& product, const std::string& folder, const std::string& target) {
  auto name = product.downloadUrl ? SafeName::fileNameOfUrl(*product.downloadUrl) : std::nullopt;
  if (name) {
    const std::string existing = folder + "/" + *name;
    std::error_code ec;
    if (fs::exists(existing, ec)) {
      // Reused only when it is what the catalog describes.
      if (reusable(existing, *product.downloadUrl, product.fileSize, product.digestMd5, product.catalogUrl)) {
        return uDiskBurner_.startBurInstallUDisk(existing, target, product.osInstallAppBuddleID,
                                                 checkedDigests(*name, product.digestMd5));
      }
      fs::remove(existing, ec);
    }
  }
  auto path = fetch(product.downloadUrl, folder, product.fileSize, product.digestMd5, product.catalogUrl,
                    [this](double f) { reportDownload(f * 100 * 0.8); });
  if (!path || bUserCancel_) return false;
  OsInstallerHandlers h;
  {
    std::lock_guard lock(m_);
    h = handlers_;
  }
  if (h.finished) h.finished(kStepDownload, kSuccess, std::string("pkg dowload success!"));
  return uDiskBurner_.startBurInstallUDisk(*path, target, product.osInstallAppBuddleID,
                                           checkedDigests(fs::path(*path).filename().string(), product.digestMd5));
}

bool OsDownloader::runDistribution(const MacOsProductEntry& product, const std::string& folder,
                                   const std::string& target) {
  const auto& components = product.componentsArray;
  if (!components || components->empty()) {
    fail("the product lists no component packages");
    return false;
  }
  auto distName = product.distributeUrl ? SafeName::fileNameOfUrl(*product.distributeUrl) : std::nullopt;
  std::map<std::string, std::string> checked;
  for (const auto& c : *components) {
    auto name = c && c->url ? SafeName::fileNameOfUrl(*c->url) : std::nullopt;
    if (name) checked.merge(checkedDigests(*name, c->digest));
  }
  if (distName) {
    bool complete = reusable(folder + "/" + *distName, *product.distributeUrl, 0, std::nullopt, product.catalogUrl);
    for (const auto& c : *components) {
      auto name = c && c->url ? SafeName::fileNameOfUrl(*c->url) : std::nullopt;
      complete = complete && name && reusable(folder + "/" + *name, *c->url, c->size, c->digest, product.catalogUrl);
    }
    if (complete) {
      return uDiskBurner_.startBurInstallUDisk(folder + "/" + *distName, target, product.osInstallAppBuddleID, checked);
    }
  }
  // The catalog gives neither size nor digest for a distribution file.
  auto dist = fetch(product.distributeUrl, folder, 0, std::nullopt, product.catalogUrl, [](double f) {
    OcLog::Info("download distribution progress: " + std::to_string(f * 100));
  });
  if (!dist) return false;
  const double share = 100 * 0.8 / static_cast<double>(components->size());
  for (size_t i = 0; i < components->size(); ++i) {
    const auto& c = (*components)[i];
    if (bUserCancel_) return false;
    auto path = fetch(c ? c->url : std::nullopt, folder, c ? c->size : 0, c ? c->digest : std::nullopt, product.catalogUrl,
                      [&](double f) { reportDownload(share * static_cast<double>(i) + share * f); });
    if (!path) return false;
  }
  if (bUserCancel_) return false;
  return uDiskBurner_.startBurInstallUDisk(*dist, target, product.osInstallAppBuddleID, checked);
}

bool OsDownloader::cancelDownload() {
  bUserCancel_ = true;
  std::thread worker;
  {
    std::lock_guard lock(m_);
    worker = std::move(worker_);
  }
  if (worker.joinable() && worker.get_id() != std::this_thread::get_id()) worker.join();
  // A cancelled download stays in its folder, so the next creation resumes it;
  // once the writer has it, the writer removes the folder.
  uDiskBurner_.cancleBurn();
  return true;
}
