// CatalogListing: the list of macOS installers from the software-update
// catalog. Downloads the catalog (a property list), picks the products that
// are whole installers, fetches each one's English distribution file, turns
// it into a MacOsProductEntry, keeps those that suit this Mac and are at
// least 10.15.7, and hands the list, grouped by name and ascending by post
// date within a name, to the result handler.
//
// Every listing ends with one call of the result handler with 0x1050000 and
// the list (possibly empty). Before it, a failed distribution request is
// reported on its own with the HTTP client's negative code, as the catalog's
// own failure is (that one ends the listing). A listing that cannot start
// (no catalog address, an unreadable or over-large catalog) ends with a
// negative code too.
//
// Threads: start() from any thread, returns at once. Requests run on the
// global pool; every response is handled on the listing's own serial queue,
// one at a time, and the handlers are called there. Owned by shared_ptr:
// work in flight keeps the listing alive.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FuncLayer/LibOsInstaller/OsInstallerCore/Compatibility.h"
#include "FuncLayer/LibOsInstaller/OsInstallerCore/InstallerHttp.h"
#include "Platform/Dispatch.h"
#include "Platform/Plist.h"

class MacOsProductEntry;
class PackageEntry;

using MacOsProductList = std::vector<std::shared_ptr<const MacOsProductEntry>>;

class CatalogListing : public std::enable_shared_from_this<CatalogListing> {
 public:
  using ResultHandler = std::function<void(int64_t code, const std::optional<std::string>& message,
                                           const std::optional<MacOsProductList>& products)>;
  using ProgressHandler = std::function<void(int32_t stage, double percent)>;

  // Listing failures that are not the HTTP client's (negative, like its codes).
  static constexpr int64_t kNoCatalogAddress = -1001;
  static constexpr int64_t kUnreadableCatalog = -1002;

  struct Environment {
    std::function<std::optional<std::string>()> catalogAddress;
    HardwareIdentity identity;
    InstallerHttp::Limits limits;
    // Larger answers are refused (InstallerHttp::kTooLarge): a catalog ends
    // the listing, a distribution fails as its request would.
    uint64_t maxCatalogBytes = 64ull << 20;
    uint64_t maxDistributionBytes = 8ull << 20;
  };

  explicit CatalogListing(Environment environment);

  void start(ResultHandler result, ProgressHandler progress);

  // Pure steps, for tests.
  static std::shared_ptr<PackageEntry> packageEntry(const vc::PlistValue& package);
  // The main package of a product that passes the selection, with its English distribution address.
  struct Selected {
    vc::PlistValue product;
    std::shared_ptr<PackageEntry> main;
    std::string distributionUrl;
  };
  static std::vector<Selected> select(const vc::PlistArray& products);

 private:
  void onCatalog(const InstallerHttp::Result& response);
  void onDistribution(const Selected& selected, const InstallerHttp::Result& response);
  std::shared_ptr<MacOsProductEntry> entryOf(const Selected& selected, const std::string& text);
  void completeIfDone();
  void fetchDistribution(Selected selected);

  const Environment environment_;
  vc::SerialQueue queue_;  // runs every handler; the fields below belong to it
  ResultHandler result_;
  ProgressHandler progress_;
  std::string catalogUrl_;
  int32_t totalProductCount_ = 0;
  int32_t curFinishedCount_ = 0;
  std::map<std::string, std::vector<std::shared_ptr<const MacOsProductEntry>>> macOsProdctDict_;
  bool completed_ = false;
};
