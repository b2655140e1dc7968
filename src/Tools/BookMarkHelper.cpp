/*
 * Keeps folder bookmarks in the user defaults and uses them to start access to a folder again.
 * store and openVolume share a two-level layout: the defaults key is the folder asked for, and the
 * map under it goes from picked folder to Base64 bookmark. tryOpenVolume ties them together: open,
 * ask through the panel, open again.
 */
#include "Tools/BookMarkHelper.h"

#include <QDir>
#include <QFileDialog>
#include <QUrl>

#include <nlohmann/json.hpp>

#include "Platform/Paths.h"
#include "Platform/UserDefaults.h"
#include "Tools/ConsoleLog.h"
#include "Tools/FolderBookmark.h"

namespace {

using nlohmann::json;

// The map stored under `key`; a value of any other form counts as empty.
json storedMap(const vc::UserDefaults& defaults, const QString& key) {
  json v = defaults.value(key.toStdString());
  if (!v.is_object()) return json::object();
  // One entry that is not text empties the whole map, which lets openVolume read an entry as
  // std::string without a type check.
  for (const auto& [inner, data] : v.items()) {
    if (!data.is_string()) return json::object();
  }
  return v;
}

std::optional<QString> askWithDialog(const QString& startFolder) {
  QString picked = QFileDialog::getExistingDirectory(nullptr, QString(), startFolder);
  if (picked.isEmpty()) return std::nullopt;
  return picked;
}

}  // namespace

BookMarkHelper::BookMarkHelper(vc::UserDefaults& defaults, FolderPanel panel, HomeFolder home)
    : defaults_(defaults), panel_(std::move(panel)), home_(std::move(home)) {}

BookMarkHelper& BookMarkHelper::shared() {
  static BookMarkHelper helper(vc::UserDefaults::standard(), askWithDialog, []() -> std::optional<QString> {
    std::string home = vc::Paths::consoleUserHome();
    if (home.empty()) return std::nullopt;
    return QString::fromStdString(home);
  });
  return helper;
}

bool BookMarkHelper::tryOpenVolume(const QString& mountPoint) {
  if (openVolume(mountPoint)) return true;
  // A cancelled panel also gives true here, so the answer then comes from the second openVolume,
  // with nothing new stored for it to find.
  if (!requestAccessToVolumes(mountPoint)) return false;
  return openVolume(mountPoint);
}

bool BookMarkHelper::openVolume(const QString& mountPoint) {
  json map = storedMap(defaults_, mountPoint);
  // mountPoint is both outer and inner key, so only a bookmark of that very folder is found: with
  // /Volumes/A asked for and /Volumes/A/x picked, the new entry is under the latter and this
  // lookup does not match it.
  auto entry = map.find(mountPoint.toStdString());
  if (entry == map.end()) return false;
  QByteArray data = QByteArray::fromBase64(QByteArray::fromStdString(entry->get<std::string>()));
  FolderBookmark::Resolved resolved = FolderBookmark::resolve(data);
  if (!resolved.path) {
    ConsoleLog::error(QStringLiteral("Error resolving bookmark: ") + resolved.error);
    return false;
  }
  // Staleness is only logged; access is still tried with the path that was resolved.
  if (resolved.stale) ConsoleLog::error(QStringLiteral("Bookmark is stale. Need to create a new bookmark."));
  if (!FolderBookmark::startAccessing(*resolved.path)) {
    ConsoleLog::error(QStringLiteral("Failed to start accessing security scoped resource."));
    return false;
  }
  return true;
}

bool BookMarkHelper::requestAccessToVolumes(const QString& path) {
  std::optional<QString> picked = panel_ ? panel_(path) : std::nullopt;
  if (!picked || picked->isEmpty()) return true;
  return store(path, *picked, QUrl::fromLocalFile(*picked).toString());
}

void BookMarkHelper::saveFolder(const QString& folder) { store(folder, folder, folder); }

bool BookMarkHelper::store(const QString& outerKey, const QString& folder, const QString& shownAs) {
  json map = storedMap(defaults_, outerKey);
  // Made before the defaults are written, so a failure leaves what was stored untouched.
  FolderBookmark::Created made = FolderBookmark::create(folder);
  if (!made.data) {
    ConsoleLog::error(QStringLiteral("Error creating bookmark for URL ") + shownAs + QStringLiteral(": ") + made.error);
    return false;
  }
  // Replaces the entry of the same folder and keeps the others in the map.
  map[folder.toStdString()] = made.data->toBase64().toStdString();
  defaults_.set(outerKey.toStdString(), map);
  return true;
}

void BookMarkHelper::saveUserSpecialFolder() {
  QString home = home_ ? home_().value_or(QString()) : QString();
  for (const char* folder : {"/Documents", "/Downloads", "/Music", "/Music/Music", "/Music/Music//Media.localized",
                             "/Pictures"}) {
    saveFolder(home + QLatin1String(folder));
  }
}
