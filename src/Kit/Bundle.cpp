/*
 * Turns resource names into paths below one root and reads, renders or parses what lies there.
 * Pictures and animations go through pathForResource(), whose empty path for a bad or unknown name
 * becomes an empty result in its callers. Strings tables take their own route through table(),
 * which parses a language on first use and shares the result under the mutex. Pictures are not
 * cached: each request renders the drawing again.
 */
#include "Kit/Bundle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QSvgRenderer>

namespace vc::kit {

namespace {

// An unknown type gives an empty folder, which pathForResource() takes as a refusal. The strings
// folder is not reachable this way.
QString folderFor(const QString& type) {
  if (type == QLatin1String("svg")) return QStringLiteral("images");
  if (type == QLatin1String("json") || type == QLatin1String("gif")) return QStringLiteral("animations");
  return {};
}

QByteArray readAll(const QString& path) {
  QFile f(path);
  if (path.isEmpty() || !f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

}  // namespace

Bundle::Bundle(QString root) : root_(std::move(root)) {}

Bundle& Bundle::main() {
  static Bundle* bundle = new Bundle(QStringLiteral(":"));  // never destroyed: used by late callers
  return *bundle;
}

QString Bundle::pathForResource(const QString& name, const QString& type) const {
  QString folder = folderFor(type);
  // A name is one file name: no folders, nothing that leaves the bundle.
  if (folder.isEmpty() || name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.'))) {
    return {};
  }
  // With root ":", name "plus" and type "svg" this gives ":/images/plus.svg".
  QString path = root_ + QLatin1Char('/') + folder + QLatin1Char('/') + name + QLatin1Char('.') + type;
  return QFileInfo(path).isFile() ? path : QString();
}

bool Bundle::hasImage(const QString& name) const { return !pathForResource(name, QStringLiteral("svg")).isEmpty(); }

QSize Bundle::imageSize(const QString& name) const {
  QString path = pathForResource(name, QStringLiteral("svg"));
  if (path.isEmpty()) return {};
  QSvgRenderer renderer(path);
  return renderer.isValid() ? renderer.defaultSize() : QSize();
}

QImage Bundle::image(const QString& name, QSize size) const {
  QString path = pathForResource(name, QStringLiteral("svg"));
  if (path.isEmpty()) return {};
  QSvgRenderer renderer(path);
  if (!renderer.isValid()) return {};
  // An empty request means the drawing's own size. A drawing without one ends as a null image,
  // since a painter cannot work on an image of no size.
  if (size.isEmpty()) size = renderer.defaultSize();
  if (size.isEmpty()) return {};
  QImage out(size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised memory, so without this fill stray pixels would show wherever
  // the drawing paints nothing.
  out.fill(Qt::transparent);
  QPainter painter(&out);
  painter.setRenderHint(QPainter::Antialiasing);
  // The drawing is stretched to fill the whole image; keeping its proportions is up to the size
  // the caller passes.
  renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
  return out;
}

QStringList Bundle::namesIn(const QString& folder, const QString& suffix) const {
  QStringList names;
  const QStringList files = QDir(root_ + QLatin1Char('/') + folder).entryList({QStringLiteral("*.") + suffix}, QDir::Files, QDir::Name);
  // Drops the suffix and its dot: "de.json" with suffix "json" loses 5 characters and leaves "de".
  for (const QString& file : files) names << file.chopped(suffix.size() + 1);
  return names;
}

QStringList Bundle::imageNames() const { return namesIn(QStringLiteral("images"), QStringLiteral("svg")); }

QByteArray Bundle::animationData(const QString& name) const {
  return readAll(pathForResource(name, QStringLiteral("json")));
}

QStringList Bundle::animationNames() const { return namesIn(QStringLiteral("animations"), QStringLiteral("json")); }

QStringList Bundle::languages() const { return namesIn(QStringLiteral("strings"), QStringLiteral("json")); }

bool Bundle::hasLanguage(const QString& code) const { return table(code) != nullptr; }

std::shared_ptr<const Bundle::Table> Bundle::table(const QString& code) const {
  if (code.isEmpty() || code.contains(QLatin1Char('/')) || code.startsWith(QLatin1Char('.'))) return nullptr;
  // Held through the parsing too, so two threads asking for the same new language parse it once
  // and share one table.
  std::lock_guard lock(mutex_);
  auto it = tables_.find(code);
  if (it != tables_.end()) return it->second;
  std::shared_ptr<Table> parsed;
  QString path = root_ + QStringLiteral("/strings/") + code + QStringLiteral(".json");
  if (QFileInfo(path).isFile()) {
    // Made before parsing, so a file that is not a JSON object yields an empty table rather than
    // null: hasLanguage() is then true, while every lookup finds nothing.
    parsed = std::make_shared<Table>();
    const QJsonObject object = QJsonDocument::fromJson(readAll(path)).object();
    for (auto entry = object.begin(); entry != object.end(); ++entry) {
      // An empty translation counts as none: the English text shows instead.
      if (entry.value().isString() && !entry.value().toString().isEmpty()) parsed->insert(entry.key(), entry.value().toString());
    }
  }
  // A null result is kept as well, so a language without a file is not looked for on disk again.
  tables_[code] = parsed;
  return parsed;
}

std::optional<QString> Bundle::localizedString(const QString& key, const QString& code) const {
  // The shared pointer holds the table during the lookup, which runs without the lock because a
  // stored table is no longer changed.
  auto t = table(code);
  if (!t) return std::nullopt;
  auto it = t->constFind(key);
  if (it == t->constEnd()) return std::nullopt;
  return *it;
}

}  // namespace vc::kit
