// SystemInfo: the running macOS version and build, read from the system's
// version property list, and a display text with the release's marketing
// name in front. On this machine the list is the simulated Mac's
// (<macsim machine>/System/Library/CoreServices/SystemVersion.plist).
// Nothing here fails: an unreadable file or a missing member gives an empty
// text, and the display text is then "macOS " alone.
//
// Threads: any thread (blocks while it reads the file).
#pragma once

#include <QString>

class SystemInfo {
 public:
  static QString versionFilePath();

  static QString systemVersion();       // "ProductVersion"
  static QString systemBuildVersion();  // "ProductBuildVersion"
  static QString getSystemVersion();    // marketing-name prefix + version

  // The same, from a given version file.
  static QString systemVersion(const QString& versionFile);
  static QString systemBuildVersion(const QString& versionFile);
  static QString getSystemVersion(const QString& versionFile);

  // The prefix for a version ("10.15.7" -> "macOS Catalina "); each ends in a
  // blank. An entry matches the version itself or the version followed by
  // "." ("10.1" matches 10.1 and 10.1.5, not 10.10); anything else "macOS ".
  static QString marketingPrefix(const QString& version);
};
