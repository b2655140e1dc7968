/*
 * Ties one file path to checking, creating, loading and writing a property list. These methods do
 * not take writers() themselves, so a caller changing one member holds it from load() to write().
 */
#include "App/MarkerFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "Tools/ConsoleLog.h"

MarkerFile::MarkerFile(const std::string& folder) : path_(folder + "/" + kFileName) {}

bool MarkerFile::exists() const {
  struct stat st {};
  return ::stat(path_.c_str(), &st) == 0;
}

bool MarkerFile::createFrom(const vc::PlistValue& bundleInfo) const {
  // Cleared first, so a value left by an earlier call is not reported as the reason.
  errno = 0;
  if (vc::Plist::writeXmlFile(path_, bundleInfo)) return true;
  const char* why = errno != 0 ? std::strerror(errno) : "the file could not be written";
  ConsoleLog::info(QStringLiteral("An error occurred while trying to copy the file: ") + QString::fromUtf8(why));
  return false;
}

std::optional<vc::PlistValue> MarkerFile::load() const {
  std::optional<vc::PlistValue> value = vc::Plist::parseFile(path_);
  if (!value || !value->isDict()) return std::nullopt;
  return value;
}

std::mutex& MarkerFile::writers() {
  // One mutex for all instances, created on first use.
  static std::mutex m;
  return m;
}

bool MarkerFile::write(const vc::PlistValue& dictionary) const { return vc::Plist::writeXmlFile(path_, dictionary); }
