// Bundle: the application's resources by name, standing in for the main
// bundle. Pictures are our own SVG drawings, animations our own vector
// animations (JSON, each also as a GIF made from it at build time), and each
// interface language has a strings table keyed by the English text.
//
// The main bundle is the resources compiled into the program (":"); a test
// may make a Bundle over a folder laid out the same way:
//   images/<name>.svg   animations/<name>.json   animations/<name>.gif
//   strings/<language code>.json   (a JSON object: English text -> translation)
//
// Threads: every member may be called from any thread. Strings tables are
// parsed once and kept (resources do not change while the program runs).
#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace vc::kit {

class Bundle {
 public:
  explicit Bundle(QString root);
  // The resources compiled into the program.
  static Bundle& main();

  const QString& root() const { return root_; }

  // The path of the resource `name` of type "svg", "json" or "gif", or an
  // empty text when the bundle has none.
  QString pathForResource(const QString& name, const QString& type) const;

  bool hasImage(const QString& name) const;
  // The drawing's own size (one point is one pixel); empty when none.
  QSize imageSize(const QString& name) const;
  // The picture rendered at `size` (its own size when empty), premultiplied
  // ARGB on a transparent ground; a null image when the bundle has none.
  QImage image(const QString& name, QSize size = {}) const;
  QStringList imageNames() const;

  // The animation's JSON; empty when the bundle has none.
  QByteArray animationData(const QString& name) const;
  QStringList animationNames() const;

  // Language codes that have a strings table.
  QStringList languages() const;
  bool hasLanguage(const QString& code) const;
  // The translation of `key` in the table of `code`; nullopt when the
  // language has no table or the table no entry (or an empty one, or one
  // that is not text).
  std::optional<QString> localizedString(const QString& key, const QString& code) const;

 private:
  using Table = QHash<QString, QString>;
  std::shared_ptr<const Table> table(const QString& code) const;
  QStringList namesIn(const QString& folder, const QString& suffix) const;

  QString root_;
  mutable std::mutex mutex_;
  mutable std::map<QString, std::shared_ptr<const Table>> tables_;  // guarded by mutex_
};

}  // namespace vc::kit
