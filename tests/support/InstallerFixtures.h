// InstallerFixtures: catalogs, distribution files and packages for the
// installer maker's tests, made at test time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Plist.h"

namespace vctest {

struct DistSpec {
  std::string title = "macOS Test";
  std::string version = "11.7.10";
  std::string build = "20G1427";
  std::string bundleId = "com.apple.InstallAssistant.Test";
  std::string script;    // the installer script's body (machine lists)
  std::string strings;   // localization strings, when the title is SU_TITLE
};
std::string distribution(const DistSpec& spec);

// One catalog product; `pkgUrl` is the main package's address.
vc::PlistValue catalogProduct(const std::string& pkgUrl, const std::string& distUrl, double postDate2001,
                              int64_t size, const std::string& digest);
std::string catalogOf(const std::vector<std::pair<std::string, vc::PlistValue>>& products);

// A package (ustar) holding Applications/<app>.app with the bundle id and a
// payload file of `payloadBytes` pseudo-random bytes; returns its bytes.
std::string makePackage(const std::string& folder, const std::string& app, const std::string& bundleId,
                        size_t payloadBytes);
// sha1sum's answer for `bytes`.
std::string sha1Of(const std::string& bytes);

}  // namespace vctest
