#include "FuncLayer/LibOsInstaller/OsInstallerCore/CatalogListing.h"

#include <algorithm>
#include <cstdio>

#include "FuncLayer/LibOsInstaller/MacOsProductEntry.h"
#include "FuncLayer/LibOsInstaller/OsInstallerCore/DistributionParser.h"
#include "FuncLayer/LibOsInstaller/OsInstallerCore/OsInstallerCodes.h"
#include "FuncLayer/Log/OcLog.h"
#include "FuncLayer/Public/Utf8Text.h"

namespace {

bool endsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::optional<std::chrono::system_clock::time_point> dateOf(const vc::PlistValue* value) {
  if (!value) return std::nullopt;
  auto date = value->date();
  if (!date) return std::nullopt;
  // The property-list epoch is 2001-01-01 UTC, 978307200 s after 1970.
  const auto seconds = std::chrono::duration<double>(date->secondsSince2001 + 978307200.0);
  return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(seconds));
}

void console(const std::string& line) { std::printf("%s\n", line.c_str()); }

InstallerHttp::Limits bounded(InstallerHttp::Limits limits, uint64_t maxBody) {
  limits.maxBody = maxBody;
  return limits;
}

}  // namespace

CatalogListing::CatalogListing(Environment environment) : environment_(std::move(environment)) {}

std::shared_ptr<PackageEntry> CatalogListing::packageEntry(const vc::PlistValue& package) {
  auto entry = std::make_shared<PackageEntry>();
  entry->digest = package.string("Digest");
  entry->size = package.integer("Size");
  entry->integrityDataURL = package.string("IntegrityDataURL");
  entry->metadataURL = package.string("MetadataURL");
  entry->url = package.string("URL");
  entry->integrityDataSize = package.integer("IntegrityDataSize");
  return entry;
}

std::vector<CatalogListing::Selected> CatalogListing::select(const vc::PlistArray& products) {
  std::vector<Selected> selected;
  for (const vc::PlistValue& product : products) {
    const vc::PlistValue* meta = product.find("ExtendedMetaInfo");
    if (!meta || !meta->has("InstallAssistantPackageIdentifiers")) continue;
    const vc::PlistValue* distributions = product.find("Distributions");
    if (!distributions) continue;
    const vc::PlistValue* main = nullptr;
    for (const vc::PlistValue& package : product.array("Packages")) {
      const std::string url = package.string("URL").value_or("");
      if (endsWith(url, "InstallAssistant.pkg") || endsWith(url, "InstallESDDmg.pkg")) {
        main = &package;
        break;
      }
    }
    if (!main) continue;
    auto english = distributions->string("English");
    if (!english) continue;
    selected.push_back({product, packageEntry(*main), *english});
  }
  return selected;
}

void CatalogListing::start(ResultHandler result, ProgressHandler progress) {
  auto self = shared_from_this();
  queue_.async([self, result = std::move(result), progress = std::move(progress)]() mutable {
    self->result_ = std::move(result);
    self->progress_ = std::move(progress);
    self->totalProductCount_ = self->curFinishedCount_ = 0;
    self->macOsProdctDict_.clear();
    self->completed_ = false;
    auto address = self->environment_.catalogAddress ? self->environment_.catalogAddress() : std::nullopt;
    if (!address || address->empty()) {
      OcLog::Error("no software-update catalog address is set");
      if (self->result_) self->result_(kNoCatalogAddress, std::string("no catalog address"), std::nullopt);
      return;
    }
    self->catalogUrl_ = *address;
    vc::Dispatch::global().async([self, url = *address] {
      auto response = InstallerHttp::get(url, bounded(self->environment_.limits, self->environment_.maxCatalogBytes));
      self->queue_.async([self, response = std::move(response)] { self->onCatalog(response); });
    });
  });
}

void CatalogListing::onCatalog(const InstallerHttp::Result& response) {
  if (!response.ok()) {
    if (result_) result_(response.code, response.error, std::nullopt);
    return;
  }
  std::optional<vc::PlistValue> catalog;
  if (Utf8Text::isValid(response.body)) catalog = vc::Plist::parse(response.body);
  if (!catalog || !catalog->find("Products") || !catalog->find("Products")->isDict()) {
    OcLog::Error("the software-update catalog cannot be read");
    if (result_) result_(kUnreadableCatalog, std::string("the catalog cannot be read"), std::nullopt);
    return;
  }
  vc::PlistArray products;
  for (const auto& [key, product] : catalog->dict("Products")) products.push_back(product);
  auto selected = select(products);
  totalProductCount_ = static_cast<int32_t>(selected.size());
  if (selected.empty()) {
    completeIfDone();
    return;
  }
  for (Selected& s : selected) fetchDistribution(std::move(s));
}

void CatalogListing::fetchDistribution(Selected selected) {
  auto self = shared_from_this();
  vc::Dispatch::global().async([self, selected = std::move(selected)] {
    auto response = InstallerHttp::get(selected.distributionUrl,
                                       bounded(self->environment_.limits, self->environment_.maxDistributionBytes));
    self->queue_.async([self, selected, response = std::move(response)] {
      ++self->curFinishedCount_;
      console("total: " + std::to_string(self->totalProductCount_) + " finished: " + std::to_string(self->curFinishedCount_));
      self->onDistribution(selected, response);
      OcLog::Info("handlerForRequestCurOSMeta finished: total: " + std::to_string(self->totalProductCount_) +
                  " finished: " + std::to_string(self->curFinishedCount_));
      const double percent = self->curFinishedCount_ * 100.0 / self->totalProductCount_;
      if (self->progress_) self->progress_(OsInstallerCodes::kStepListQuery, percent);
      char line[64];
      std::snprintf(line, sizeof line, "progress: %.2f", percent);
      OcLog::Info(line);
      self->completeIfDone();
    });
  });
}

void CatalogListing::onDistribution(const Selected& selected, const InstallerHttp::Result& response) {
  if (!response.ok()) {
    OcLog::Info("faild to get os metaInfo: " + response.error);
    if (result_) result_(response.code, response.error, MacOsProductList{});
    return;
  }
  if (!Utf8Text::isValid(response.body)) return;
  try {
    auto entry = entryOf(selected, response.body);
    if (!entry) return;
    if (isCompatible(entry.get(), environment_.identity) &&
        !DistributionParser::isVersionStringLessThan(entry->osVersion, "10.15.7")) {
      macOsProdctDict_[*entry->osName].push_back(entry);
    }
    OcLog::Info("add aEntry succed");
  } catch (const std::exception&) {
    OcLog::Info("Xml Parsed exception,content is: " + response.body + ": ");
  }
}

std::shared_ptr<MacOsProductEntry> CatalogListing::entryOf(const Selected& selected, const std::string& text) {
  DistributionParser::Parsed parsed;
  const auto outcome = DistributionParser::parse(text, &parsed);
  if (outcome == DistributionParser::Outcome::NotXml) {
    OcLog::Info("Xml Parsed failed,content is: " + text + ": ");
    return nullptr;
  }
  if (outcome == DistributionParser::Outcome::MissingElements) return nullptr;
  auto name = parsed.title;
  if (name && *name == "SU_TITLE" && parsed.suTitleStrings) name = DistributionParser::parseSuTitleValue(parsed.suTitleStrings);
  if (outcome == DistributionParser::Outcome::OddAuxinfo || !name) {
    // A key without a value, or a product that cannot be filed under a name.
    OcLog::Info("Xml Parsed exception,content is: " + text + ": ");
    return nullptr;
  }
  auto entry = std::make_shared<MacOsProductEntry>();
  entry->osName = name;
  if (auto it = parsed.auxinfo.find("VERSION"); it != parsed.auxinfo.end()) entry->osVersion = it->second;
  if (auto it = parsed.auxinfo.find("BUILD"); it != parsed.auxinfo.end()) entry->buildVer = it->second;
  entry->fileSize = selected.main->size;
  entry->postDate = dateOf(selected.product.find("PostDate"));
  entry->digestMd5 = selected.main->digest;
  entry->downloadUrl = selected.main->url;
  entry->metaInfoUrl = selected.main->metadataURL;
  entry->osInstallAppBuddleID = parsed.bundleId;
  if (selected.product.has("Packages")) {
    std::vector<std::shared_ptr<PackageEntry>> components;
    for (const vc::PlistValue& package : selected.product.array("Packages")) components.push_back(packageEntry(package));
    entry->componentsArray = std::move(components);
  }
  entry->distributeUrl = selected.distributionUrl;
  entry->catalogUrl = catalogUrl_;
  entry->supportedBoardIDs = DistributionParser::boardIDsFromDistribution(text);
  entry->supportedDeviceIDs = DistributionParser::deviceIDsFromDistribution(text);
  entry->nonSupportedModels = DistributionParser::unsupportedModelIdentifiersFromDistribution(text);
  return entry;
}

void CatalogListing::completeIfDone() {
  if (completed_ || curFinishedCount_ != totalProductCount_) return;
  completed_ = true;
  MacOsProductList flat;
  for (auto& [name, group] : macOsProdctDict_) {
    std::stable_sort(group.begin(), group.end(), [](const auto& a, const auto& b) {
      return a->postDate.value_or(std::chrono::system_clock::time_point{}) <
             b->postDate.value_or(std::chrono::system_clock::time_point{});
    });
    flat.insert(flat.end(), group.begin(), group.end());
  }
  if (result_) result_(OsInstallerCodes::kSuccess, std::nullopt, flat);
}
