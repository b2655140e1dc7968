// DistributionParser: what the listing reads from one product's distribution
// file (an installer script in XML) and the version rule of the listing.
//
// The XML is read by libxml2 without network access, entity expansion or DTD
// loading. The machine lists are read from the script text with the
// listing's regular expressions.
//
// Threads: plain functions without shared state.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace DistributionParser {

struct Parsed {
  std::optional<std::string> title;  // text of installer-gui-script/title
  std::optional<std::string> suTitleStrings;  // text of …/localization/strings, when present
  std::map<std::string, std::string> auxinfo;  // VERSION, BUILD, …
  std::optional<std::string> bundleId;  // after "SUBUNDLE:" in the last such tag
};

enum class Outcome { Ok, NotXml, MissingElements, OddAuxinfo };

// Parses `text`; `out` is filled only for Ok.
Outcome parse(const std::string& text, Parsed* out);

// The name in a localisation strings text: the first line starting with
// "SU_TITLE" = , its rest without '"', ';' and "Install"; nothing without one.
std::optional<std::string> parseSuTitleValue(const std::optional<std::string>& strings);

std::vector<std::string> boardIDsFromDistribution(const std::string& text);
std::vector<std::string> deviceIDsFromDistribution(const std::string& text);
std::vector<std::string> unsupportedModelIdentifiersFromDistribution(const std::string& text);

// Numeric comparison of the first three dot-separated parts; nothing counts as 0.0.0.
bool isVersionStringLessThan(const std::optional<std::string>& version, const std::string& other);

}  // namespace DistributionParser
