/*
 * Reads single members of the version property list and builds the display text from them. The
 * overloads without an argument pass the default path to those that take a file, so both follow
 * the same route. The file is parsed again on each call; nothing is cached.
 */
#include "Device/SystemInfo.h"

#include <initializer_list>
#include <utility>

#include "Platform/Paths.h"
#include "Platform/Plist.h"

namespace {

// An unreadable file, a root that is no dictionary, a missing key and a value that is no string
// all end in the same empty text.
QString member(const QString& versionFile, const char* key) {
  auto value = vc::Plist::parseFile(versionFile.toStdString());
  if (!value || !value->isDict()) return {};
  const vc::PlistValue* v = value->find(key);
  if (!v || !v->isString()) return {};
  return QString::fromStdString(v->string().value_or(std::string()));
}

}  // namespace

QString SystemInfo::versionFilePath() {
  return QString::fromStdString(vc::Paths::macsimRoot()) + QStringLiteral("/System/Library/CoreServices/SystemVersion.plist");
}

QString SystemInfo::systemVersion(const QString& versionFile) { return member(versionFile, "ProductVersion"); }
QString SystemInfo::systemBuildVersion(const QString& versionFile) { return member(versionFile, "ProductBuildVersion"); }
QString SystemInfo::getSystemVersion(const QString& versionFile) {
  QString version = systemVersion(versionFile);
  // The prefix already ends in a blank, so the two are simply joined: "13.4" gives "macOS Ventura
  // 13.4", and an unlisted "9.2" gives "macOS 9.2".
  return marketingPrefix(version) + version;
}

QString SystemInfo::systemVersion() { return systemVersion(versionFilePath()); }
QString SystemInfo::systemBuildVersion() { return systemBuildVersion(versionFilePath()); }
QString SystemInfo::getSystemVersion() { return getSystemVersion(versionFilePath()); }

QString SystemInfo::marketingPrefix(const QString& version) {
  using Row = std::pair<const char*, const char*>;
  for (const Row& row : {Row{"10.0", "OS X Cheetah "}, Row{"10.1", "OS X Puma "}, Row{"10.2", "OS X Jaguar "},
                         Row{"10.3", "OS X Panther "}, Row{"10.4", "OS X Tiger "}, Row{"10.5", "OS X Leopard "},
                         Row{"10.6", "OS X Snow Leopard "}, Row{"10.7", "OS X Lion "},
                         Row{"10.8", "OS X Mountain Lion "}, Row{"10.9", "OS X Mavericks "},
                         Row{"10.10", "OS X Yosemite "}, Row{"10.11", "OS X EI Capitan "},
                         Row{"10.12", "macOS Sierra "}, Row{"10.13", "macOS High Sierra "},
                         Row{"10.14", "macOS Mojave "}, Row{"10.15", "macOS Catalina "}, Row{"11", "macOS Big Sur "},
                         Row{"12", "macOS Monterey "}, Row{"13", "macOS Ventura "}, Row{"14", "macOS Sonoma "},
                         Row{"15", "macOS Sequoia "}}) {
    QLatin1String entry(row.first);
    // Asking for the dot after the entry keeps "10.1" from claiming "10.15.7", which runs on to
    // the "10.15" row. At most one row can match a version, so the order of the rows does not
    // matter.
    if (version == entry || version.startsWith(entry + QLatin1Char('.'))) return QString::fromLatin1(row.second);
  }
  return QStringLiteral("macOS ");
}
