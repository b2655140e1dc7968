// Feeds arbitrary bytes to the installer maker's readers of the documents it
// downloads.
//
// The first byte picks the reader: 0 a software-update catalog (a property
// list), through the product selection; 1 a product's distribution file,
// through the XML reader, the name from its localisation strings, the
// machine lists of its script and the version rule.
#include <cstdint>
#include <string>

#include "FuncLayer/LibOsInstaller/MacOsProductEntry.h"
#include "FuncLayer/LibOsInstaller/OsInstallerCore/CatalogListing.h"
#include "FuncLayer/LibOsInstaller/OsInstallerCore/DistributionParser.h"
#include "Platform/Plist.h"

namespace {

bool endsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A selected product has a main package named as an installer's.
void catalog(const std::string& text) {
  auto parsed = vc::Plist::parse(text);
  if (!parsed || !parsed->find("Products") || !parsed->find("Products")->isDict()) return;
  vc::PlistArray products;
  for (const auto& [key, product] : parsed->dict("Products")) products.push_back(product);
  for (const auto& selected : CatalogListing::select(products)) {
    const std::string url = selected.main->url.value_or("");
    if (!endsWith(url, "InstallAssistant.pkg") && !endsWith(url, "InstallESDDmg.pkg")) __builtin_trap();
    for (const vc::PlistValue& package : selected.product.array("Packages")) (void)CatalogListing::packageEntry(package);
  }
}

void distribution(const std::string& text) {
  DistributionParser::Parsed parsed;
  if (DistributionParser::parse(text, &parsed) == DistributionParser::Outcome::Ok) {
    (void)DistributionParser::parseSuTitleValue(parsed.suTitleStrings);
    auto version = parsed.auxinfo.find("VERSION");
    if (version != parsed.auxinfo.end()) (void)DistributionParser::isVersionStringLessThan(version->second, "10.15.7");
  }
  (void)DistributionParser::parseSuTitleValue(text);
  (void)DistributionParser::boardIDsFromDistribution(text);
  (void)DistributionParser::deviceIDsFromDistribution(text);
  (void)DistributionParser::unsupportedModelIdentifiersFromDistribution(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] % 2 == 0) catalog(rest);
  else distribution(rest);
  return 0;
}
