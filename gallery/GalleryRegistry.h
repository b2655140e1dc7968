// GalleryRegistry: what volcraft-gallery shows. An entry is a path
// "group/name/state" (letters, digits, '_', '-' and '.' in each part) and a
// factory that makes a widget or an image. A widget is shown at the size its
// factory gave it (its size hint otherwise) on the offscreen platform, then
// `prepare` runs (hover it, open a list, ...), then it is grabbed.
//
// An area adds its entries with one line each, from a file of this folder:
//
//   static GalleryRegistration kit([](GalleryRegistry& r) {
//     r.add("kit/HighLightButton/normal", [] { return std::make_unique<HighLightButton>(...); });
//   });
//
// A registration runs when the gallery starts, after the application and its
// resources exist; the factories run after that. Threads: main thread.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class GalleryRegistry {
 public:
  using WidgetFactory = std::function<std::unique_ptr<QWidget>()>;
  using Prepare = std::function<void(QWidget&)>;
  using ImageFactory = std::function<QImage()>;

  struct Entry {
    QString path;
    WidgetFactory widget;  // either this (with prepare) ...
    Prepare prepare;
    ImageFactory image;    // ... or this
  };

  static GalleryRegistry& instance();
  // Runs the registrations not yet run (see GalleryRegistration).
  void collect();

  void add(const QString& path, WidgetFactory make, Prepare prepare = {});
  void addImage(const QString& path, ImageFactory make);

  // Sorted by path.
  std::vector<Entry> entries() const;
  // Paths refused when added (malformed or added twice).
  const QStringList& refused() const { return refused_; }

 private:
  bool accept(const QString& path);

  std::vector<Entry> entries_;
  QStringList refused_;
};

struct GalleryRegistration {
  using Fill = std::function<void(GalleryRegistry&)>;
  explicit GalleryRegistration(Fill fill);
  static std::vector<Fill>& pending();
};
