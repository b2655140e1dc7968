/*
 * Checks the registry and the renderer with tiny widgets and images whose pixels are known in
 * advance. Entries are registered under three-part paths, either directly or through a
 * registration that waits for collect(), and renderGallery then writes one PNG per entry, an index
 * and a sheet per first path part. The report's written count and failure list are compared with
 * what is on disk.
 */
#include "GalleryRenderer.h"

#include <QFile>
#include <QPainter>

#include <gtest/gtest.h>

#include "support/TempDir.h"

namespace {

// A widget whose colour a prepare step changes, as a hover would.
class Swatch : public QWidget {
 public:
  Swatch() { resize(30, 20); }
  QColor color = Qt::red;

 protected:
  // Fills the whole widget, so a single pixel from the middle tells which colour was grabbed.
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), color); }
};

// Of six calls the first is kept. The others are refused for a repeated path, two parts, a ".."
// part, a space and four parts.
TEST(GalleryRegistry, RefusesMalformedAndRepeatedPaths) {
  GalleryRegistry r;
  auto image = [] { return QImage(); };
  r.addImage("kit/button/normal", image);
  r.addImage("kit/button/normal", image);
  r.addImage("kit/button", image);
  r.addImage("kit/../x/normal", image);
  r.addImage("kit/with space/normal", image);
  r.addImage("a/b/c/d", image);
  EXPECT_EQ(r.entries().size(), 1u);
  EXPECT_EQ(r.refused().size(), 5);
}

TEST(GalleryRegistry, RegistrationsRunWhenCollected) {
  GalleryRegistry r;
  GalleryRegistration later([](GalleryRegistry& g) { g.addImage("x/y/z", [] { return QImage(); }); });
  EXPECT_TRUE(r.entries().empty());
  r.collect();
  ASSERT_EQ(r.entries().size(), 1u);
  EXPECT_EQ(r.entries()[0].path, "x/y/z");
  r.collect();
  EXPECT_EQ(r.entries().size(), 1u) << "each registration runs once";
}

TEST(GalleryRenderer, ShowsPreparesAndGrabsWidgets) {
  GalleryRegistry r;
  r.add("test/swatch/normal", [] { return std::make_unique<Swatch>(); });
  // The prepare step has to take effect before the grab: this entry starts red like the other and
  // must come out blue.
  r.add("test/swatch/hover", [] { return std::make_unique<Swatch>(); },
        [](QWidget& w) { static_cast<Swatch&>(w).color = Qt::blue; w.update(); });
  vctest::TempDir out;
  GalleryReport report = renderGallery(r, QString::fromStdString(out.path()));
  EXPECT_TRUE(report.failures.isEmpty()) << report.failures.join("\n").toStdString();
  EXPECT_EQ(report.written, 2);
  QImage normal(QString::fromStdString(out / "test/swatch/normal.png"));
  QImage hover(QString::fromStdString(out / "test/swatch/hover.png"));
  ASSERT_EQ(normal.size(), QSize(30, 20));
  EXPECT_EQ(normal.pixelColor(15, 10), QColor(Qt::red));
  EXPECT_EQ(hover.pixelColor(15, 10), QColor(Qt::blue));
  // The index is ordered by path, not by registration: hover comes first although it was added
  // second.
  EXPECT_EQ(vctest::readFile(out / "index.txt"), "test/swatch/hover.png\t30x20\ntest/swatch/normal.png\t30x20\n");
  EXPECT_TRUE(QFile::exists(QString::fromStdString(out / "sheets/test.png")));
}

// Three ways to yield no picture, a null widget, a null image and a fully transparent one, each
// give one failure and do not stop the rest. The image with a single black pixel is the one
// written.
TEST(GalleryRenderer, AnEntryWithoutAPictureFails) {
  GalleryRegistry r;
  r.add("test/none/normal", [] { return std::unique_ptr<QWidget>(); });
  r.addImage("test/null/normal", [] { return QImage(); });
  r.addImage("test/clear/normal", [] {
    QImage clear(8, 8, QImage::Format_ARGB32_Premultiplied);
    // A new QImage of a given size holds uninitialized data, so it must be filled before its
    // transparency means anything.
    clear.fill(Qt::transparent);
    return clear;
  });
  r.addImage("test/dot/normal", [] {
    QImage dot(8, 8, QImage::Format_ARGB32_Premultiplied);
    dot.fill(Qt::transparent);
    dot.setPixelColor(3, 3, Qt::black);
    return dot;
  });
  vctest::TempDir out;
  GalleryReport report = renderGallery(r, QString::fromStdString(out.path()));
  EXPECT_EQ(report.written, 1);
  ASSERT_EQ(report.failures.size(), 3) << report.failures.join("\n").toStdString();
  EXPECT_TRUE(report.failures.join("\n").contains("test/clear/normal: the picture is wholly transparent"));
  EXPECT_FALSE(QFile::exists(QString::fromStdString(out / "test/clear/normal.png")));
}

}  // namespace
