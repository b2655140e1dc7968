/*
 * Builds a property-list dictionary from fixed names and a version pair: the pair's first part
 * becomes the short version string and its second the build, both converted from QString to
 * std::string.
 */
#include "App/BundleInfo.h"

#include "FuncLayer/LibDevMan/TwkCoreService.h"

namespace BundleInfo {

vc::PlistValue infoDictionary(const std::pair<QString, QString>& version) {
  vc::PlistValue info;
  info.set("CFBundleIdentifier", TwkCoreService::kBundleIdentifier);
  info.set("CFBundleName", "Volcraft");
  info.set("CFBundleDisplayName", "Tarnwick Volcraft");
  info.set("CFBundleExecutable", "volcraft");
  info.set("CFBundleShortVersionString", version.first.toStdString());
  info.set("CFBundleVersion", version.second.toStdString());
  info.set("IsFirstSetUpRun", true);
  return info;
}

}  // namespace BundleInfo
