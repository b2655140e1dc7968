/*
 * Turns the registry's entries into PNG files, a contact sheet for each group and two indexes.
 * Each entry is grabbed from a live widget or taken from its image factory, checked for being
 * empty or wholly transparent, and saved under its own path. Only saved pictures are counted and
 * kept for the sheets and indexes, which are written after the last entry. A problem with one
 * entry goes into the report's failures and the run continues with the next.
 */
#include "GalleryRenderer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTextStream>

#include <map>

#include "Kit/ApplicationLook.h"

namespace {

constexpr int kSheetWidth = 1400;
constexpr int kTilePadding = 10;
constexpr int kCaptionHeight = 30;

struct Shot {
  QString path;  // group/name/state
  QImage image;
};

// Several rounds, because handling one event can post others, such as a layout followed by a
// repaint.
void settle() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// Inspects each window an image entry paints, for entries that make and grab
// their widgets themselves.
class PaintWatch : public QObject {
 public:
  // The filter sits on the application, so it sees windows that an image factory makes internally
  // and never hands out. It is active for as long as this object lives.
  PaintWatch(const QString& path, const GalleryOptions& options) : path_(path), options_(options) {
    qApp->installEventFilter(this);
  }
  ~PaintWatch() override { qApp->removeEventFilter(this); }

 protected:
  // Only top-level windows are passed on, and a window painted twice is inspected twice. The busy
  // flag stops the inspection from starting itself again when it causes painting. Returning false
  // lets the event go on to the widget.
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::Paint && object->isWidgetType() && !busy_) {
      auto* w = static_cast<QWidget*>(object);
      if (w->isWindow()) {
        busy_ = true;
        options_.inspect(path_, *w);
        busy_ = false;
      }
    }
    return false;
  }

 private:
  QString path_;
  const GalleryOptions& options_;
  bool busy_ = false;
};

// Without an inspect function no filter is installed. Otherwise the watch covers exactly the
// factory's run and is removed on return.
QImage grabImage(const GalleryRegistry::Entry& entry, const GalleryOptions& options) {
  if (!options.inspect) return entry.image();
  PaintWatch watch(entry.path, options);
  return entry.image();
}

QImage grabWidget(const GalleryRegistry::Entry& entry, const GalleryOptions& options, QString* why) {
  std::unique_ptr<QWidget> widget = entry.widget();
  if (!widget) {
    *why = QStringLiteral("the factory made no widget");
    return {};
  }
  // Qt sets this attribute when a widget is resized explicitly, so a size chosen by the factory is
  // kept and the size hint serves only the others.
  if (!widget->testAttribute(Qt::WA_Resized)) widget->resize(widget->sizeHint());
  widget->show();
  settle();
  if (entry.prepare) {
    entry.prepare(*widget);
    settle();
  }
  // Comes after the prepare step and its events, so the inspection sees the same state as the
  // picture.
  if (options.inspect) options.inspect(entry.path, *widget);
  QImage image = widget->grab().toImage();
  widget->close();
  return image;
}

// An image without an alpha channel cannot be transparent. Others are converted to ARGB32 so that
// each line can be read as QRgb values, and the first pixel with any alpha ends the search.
bool whollyTransparent(const QImage& image) {
  if (!image.hasAlphaChannel()) return false;
  QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < argb.height(); ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); ++x) {
      if (qAlpha(line[x]) != 0) return false;
    }
  }
  return true;
}

QImage checkerboard(QSize size) {
  QImage out(size, QImage::Format_RGB32);
  out.fill(QColor(0xFF, 0xFF, 0xFF));
  QPainter p(&out);
  for (int y = 0; y < size.height(); y += 8) {
    // Every second row starts 8 pixels further in: the row at y = 0 fills x = 0, 16, 32 and the
    // row at y = 8 fills x = 8, 24, 40.
    for (int x = (y / 8) % 2 * 8; x < size.width(); x += 16) p.fillRect(x, y, 8, 8, QColor(0xE6, 0xE9, 0xED));
  }
  return out;
}

// The group's pictures in rows, each over a checkerboard with its name below.
QImage contactSheet(const std::vector<Shot>& shots) {
  QFont font = vc::kit::ApplicationLook::font(11);
  QFontMetrics metrics(font);
  struct Placed {
    const Shot* shot;
    QRect tile;
  };
  std::vector<Placed> placed;
  int x = kTilePadding, y = kTilePadding, rowHeight = 0, width = 0;
  for (const Shot& s : shots) {
    QString caption = s.path.section(QLatin1Char('/'), 1);
    int w = std::max(s.image.width(), metrics.horizontalAdvance(caption)) + 2 * kTilePadding;
    int h = s.image.height() + kCaptionHeight + kTilePadding;
    // Starts a new row when the tile would pass the sheet width. After a 700 wide tile x is 720,
    // so a second one would reach 1420 and moves down. A tile at the start of a row stays there
    // even if it is wider than 1400, and the sheet grows to fit it.
    if (x > kTilePadding && x + w > kSheetWidth) {
      x = kTilePadding;
      y += rowHeight + kTilePadding;
      rowHeight = 0;
    }
    placed.push_back({&s, QRect(x, y, w, h)});
    x += w + kTilePadding;
    rowHeight = std::max(rowHeight, h);
    width = std::max(width, x);
  }
  QImage sheet(QSize(width, y + rowHeight + kTilePadding), QImage::Format_RGB32);
  sheet.fill(QColor(0xD5, 0xDA, 0xE0));
  QPainter p(&sheet);
  p.setFont(font);
  for (const Placed& pl : placed) {
    p.fillRect(pl.tile, QColor(0xFF, 0xFF, 0xFF));
    QPoint at(pl.tile.x() + (pl.tile.width() - pl.shot->image.width()) / 2, pl.tile.y() + kTilePadding);
    p.drawImage(at, checkerboard(pl.shot->image.size()));
    p.drawImage(at, pl.shot->image);
    QRect text(pl.tile.x(), pl.tile.bottom() - kCaptionHeight + 4, pl.tile.width(), 14);
    p.setPen(QColor(0x1D, 0x1D, 0x1F));
    p.drawText(text, Qt::AlignHCenter | Qt::AlignTop, pl.shot->path.section(QLatin1Char('/'), 1));
    p.setPen(QColor(0x81, 0x84, 0x8A));
    p.drawText(text.translated(0, 13), Qt::AlignHCenter | Qt::AlignTop,
               QStringLiteral("%1x%2").arg(pl.shot->image.width()).arg(pl.shot->image.height()));
  }
  return sheet;
}

// Succeeds only if every byte was accepted; the size is compared in UTF-8 bytes, not characters.
bool writeText(const QString& path, const QString& text) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  QByteArray bytes = text.toUtf8();
  return f.write(bytes) == bytes.size();
}

// Image links are relative, so the page has to lie in the output folder next to the group folders.
// The map gives the groups in sorted order.
QString htmlIndex(const std::map<QString, std::vector<Shot>>& groups) {
  QString html = QStringLiteral(
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Volcraft gallery</title>\n"
      "<style>body{font-family:Inter,sans-serif;background:#F3F8FA;color:#1D1D1F;margin:24px}"
      "figure{display:inline-block;margin:8px;padding:8px;background:#fff;border-radius:8px;vertical-align:top}"
      "figcaption{font-size:12px;color:#81848A;margin-top:4px}</style></head><body>\n"
      "<h1>Volcraft gallery</h1>\n");
  for (const auto& [group, shots] : groups) {
    html += QStringLiteral("<h2>%1</h2>\n").arg(group.toHtmlEscaped());
    for (const Shot& s : shots) {
      html += QStringLiteral("<figure><img src=\"%1.png\"><figcaption>%2 (%3x%4)</figcaption></figure>\n")
                  .arg(s.path.toHtmlEscaped(), s.path.section(QLatin1Char('/'), 1).toHtmlEscaped())
                  .arg(s.image.width())
                  .arg(s.image.height());
    }
  }
  return html + QStringLiteral("</body></html>\n");
}

}  // namespace

GalleryReport renderGallery(const GalleryRegistry& registry, const QString& outDir, const GalleryOptions& options) {
  GalleryReport report;
  // Refused paths are reported first, and also when their group is among those skipped below.
  for (const QString& path : registry.refused()) report.failures << path + QStringLiteral(": malformed or added twice");
  std::map<QString, std::vector<Shot>> groups;
  QString index;
  for (const GalleryRegistry::Entry& entry : registry.entries()) {
    // The group is the part of the path before the first slash; skipping here means the entry's
    // factory is never run.
    if (options.skipGroups.contains(entry.path.section(QLatin1Char('/'), 0, 0))) continue;
    QString why;
    QImage image = entry.widget ? grabWidget(entry, options, &why) : grabImage(entry, options);
    // `why` is filled only when a widget factory returned nothing; an empty image from elsewhere
    // is reported as "no picture".
    if (image.isNull() || image.size().isEmpty()) {
      report.failures << entry.path + QStringLiteral(": ") + (why.isEmpty() ? QStringLiteral("no picture") : why);
      continue;
    }
    if (whollyTransparent(image)) {
      report.failures << entry.path + QStringLiteral(": the picture is wholly transparent");
      continue;
    }
    QString file = outDir + QLatin1Char('/') + entry.path + QStringLiteral(".png");
    // The folder for group and name must exist before saving, since QImage::save does not create
    // it.
    if (!QDir().mkpath(QFileInfo(file).path()) || !image.save(file, "PNG")) {
      report.failures << entry.path + QStringLiteral(": cannot write ") + file;
      continue;
    }
    ++report.written;
    index += QStringLiteral("%1.png\t%2x%3\n").arg(entry.path).arg(image.width()).arg(image.height());
    groups[entry.path.section(QLatin1Char('/'), 0, 0)].push_back({entry.path, image});
  }
  QDir().mkpath(outDir + QStringLiteral("/sheets"));
  for (const auto& [group, shots] : groups) {
    QString file = outDir + QStringLiteral("/sheets/") + group + QStringLiteral(".png");
    if (!contactSheet(shots).save(file, "PNG")) report.failures << QStringLiteral("sheets/") + group + QStringLiteral(": cannot write");
  }
  if (!writeText(outDir + QStringLiteral("/index.txt"), index) ||
      !writeText(outDir + QStringLiteral("/index.html"), htmlIndex(groups))) {
    report.failures << QStringLiteral("index: cannot write");
  }
  return report;
}
