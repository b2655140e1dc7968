// FolderBookmark: our stand-in for a security-scoped bookmark of a folder.
// The data names the folder's path and its identity (device and inode) when
// the bookmark was made. Resolving finds the folder again by its path; when
// another folder now stands there the bookmark is stale (it still resolves).
// Starting access checks that this user may list and enter the folder; on
// this system nothing stays open afterwards.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace FolderBookmark {

struct Created {
  std::optional<QByteArray> data;
  QString error;  // why it failed, when data is empty
};
Created create(const QString& folder);

struct Resolved {
  std::optional<QString> path;
  bool stale = false;
  QString error;  // why it failed, when path is empty
};
Resolved resolve(const QByteArray& data);

bool startAccessing(const QString& path);

}  // namespace FolderBookmark
