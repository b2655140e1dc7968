// MarkerFile: "Volcraft.plist" in the application's support folder, a copy
// of the bundle's information dictionary that keeps two members of the
// application's own: "languageCode" (the interface language, for the loader)
// and "IsFirstSetUpRun" (whether the first-run usage report is still to be
// sent). Whoever needs it first creates it from the bundle's information;
// each user reads and writes only its own member and keeps the others.
//
// Threads: any thread; the file is written atomically (temporary file, then
// rename), so a reader never sees half a file. A read-change-write of one
// member holds writers() throughout, so two writers never lose each other's
// member (the first-run report writes from a worker, the language choice
// from the main thread; each holds it only for one small file).
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "Platform/Plist.h"

class MarkerFile {
 public:
  static constexpr const char* kFileName = "Volcraft.plist";
  static constexpr const char* kLanguageCode = "languageCode";
  static constexpr const char* kIsFirstSetUpRun = "IsFirstSetUpRun";

  // `folder`: the application's support folder.
  explicit MarkerFile(const std::string& folder);

  const std::string& path() const { return path_; }
  bool exists() const;
  // Writes the bundle's information dictionary as the file. False, with the
  // reason on standard output, when it could not be written.
  bool createFrom(const vc::PlistValue& bundleInfo) const;
  // The file's dictionary; nothing when it is missing or not a dictionary.
  std::optional<vc::PlistValue> load() const;
  bool write(const vc::PlistValue& dictionary) const;

  // Held by every read-change-write of the file in this process.
  static std::mutex& writers();

 private:
  std::string path_;
};
