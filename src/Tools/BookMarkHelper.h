// BookMarkHelper: remembers folders the user picked once, so that access to
// them can be started again in a later run without asking. Bookmarks are
// kept in the user defaults: under a folder path (the one asked for) a map
// from the picked folder's path to its bookmark data (Base64 text). Entries
// are replaced, never removed. Messages go to standard output (ConsoleLog).
//
// Threads: main thread (the panel is modal).
#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace vc {
class UserDefaults;
}

class BookMarkHelper {
 public:
  // Asks the user for one folder, starting in `startFolder`; nullopt when cancelled.
  using FolderPanel = std::function<std::optional<QString>(const QString& startFolder)>;
  // The home folder of the console user; nullopt when there is none.
  using HomeFolder = std::function<std::optional<QString>()>;

  BookMarkHelper(vc::UserDefaults& defaults, FolderPanel panel, HomeFolder home);
  virtual ~BookMarkHelper() = default;
  // Over the standard user defaults, a folder dialog and the platform's home.
  static BookMarkHelper& shared();

  // openVolume, else ask with the panel and try once more.
  virtual bool tryOpenVolume(const QString& mountPoint);
  // True when a bookmark stored for the path resolves and access can be started.
  virtual bool openVolume(const QString& mountPoint);
  // False only when a bookmark of the picked folder cannot be made; true
  // also when the user cancels (nothing is stored then).
  virtual bool requestAccessToVolumes(const QString& path);
  void saveFolder(const QString& folder);
  // Bookmarks of Documents, Downloads, Music, Music/Music, its Media.localized
  // folder and Pictures under the console user's home; one that fails is
  // reported and the others are still saved.
  void saveUserSpecialFolder();

 private:
  // False when the bookmark could not be made (after reporting why as
  // "Error creating bookmark for URL <shownAs>: <why>").
  bool store(const QString& outerKey, const QString& folder, const QString& shownAs);

  vc::UserDefaults& defaults_;
  FolderPanel panel_;
  HomeFolder home_;
};
