/*
 * Records a folder as compact JSON and later checks whether the same folder still stands at that
 * path. create and resolve both read the identity with stat, which follows symbolic links, so a
 * link is judged by its target. Neither holds anything open.
 */
#include "Tools/FolderBookmark.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace FolderBookmark {

namespace {

QString systemError(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

}  // namespace

Created create(const QString& folder) {
  if (folder.isEmpty()) return {std::nullopt, systemError(ENOENT)};
  struct stat st {};
  if (::stat(folder.toLocal8Bit().constData(), &st) != 0) return {std::nullopt, systemError(errno)};
  if (!S_ISDIR(st.st_mode)) return {std::nullopt, systemError(ENOTDIR)};
  // The numbers travel as decimal text because a JSON number may be held as a double, which is
  // exact only up to 2^53.
  QJsonObject o{{"path", folder}, {"device", QString::number(qulonglong(st.st_dev))},
                {"inode", QString::number(qulonglong(st.st_ino))}};
  return {QJsonDocument(o).toJson(QJsonDocument::Compact), {}};
}

Resolved resolve(const QByteArray& data) {
  // Unreadable JSON gives an empty object, hence an empty path, and so ends in the same message as
  // a missing path.
  QJsonObject o = QJsonDocument::fromJson(data).object();
  QString path = o.value(QLatin1String("path")).toString();
  if (path.isEmpty()) return {std::nullopt, false, QStringLiteral("The bookmark data is damaged.")};
  struct stat st {};
  if (::stat(path.toLocal8Bit().constData(), &st) != 0) return {std::nullopt, false, systemError(errno)};
  // Both parts must agree, since inode numbers are unique only within one device.
  bool same = o.value(QLatin1String("device")).toString() == QString::number(qulonglong(st.st_dev)) &&
              o.value(QLatin1String("inode")).toString() == QString::number(qulonglong(st.st_ino));
  return {path, !same, {}};
}

bool startAccessing(const QString& path) { return ::access(path.toLocal8Bit().constData(), R_OK | X_OK) == 0; }

}  // namespace FolderBookmark
