// BundleInfo: the application's information dictionary (what a bundle's
// Info.plist holds): identifier, names, executable, version and build, and
// "IsFirstSetUpRun" true, so that a fresh installation sends its first-run
// report once (MarkerFile).
#pragma once

#include <QString>

#include <utility>

#include "Platform/Plist.h"

namespace BundleInfo {

// `version`: (marketing version, build).
vc::PlistValue infoDictionary(const std::pair<QString, QString>& version);

}  // namespace BundleInfo
