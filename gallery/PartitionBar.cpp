// The partition bar of a disk page and the information panel behind it.
#include <QLabel>

#include "Shared/AppConstants.h"
#include "Extension/FontExtension.h"
#include "GalleryRegistry.h"
#include "Stage.h"
#include "View/MultiPartView.h"

namespace {

// The colours in turn, as the disk page hands them out.
QList<QColor> colorsFor(size_t parts) {
  const QList<QColor>& table = AppConstants::diskBarViewColors();
  QList<QColor> colors;
  // The remainder starts the table again when the parts outnumber the colours: with five colours,
  // the part at index 6 takes colour 1. The table must hold at least one colour.
  for (size_t i = 0; i < parts; ++i) colors.append(table[qsizetype(i) % table.size()]);
  return colors;
}

std::unique_ptr<QWidget> bar(std::vector<std::int64_t> values, bool cycleColors = true) {
  auto* v = new MultiPartView;
  // This has to come before the next line, which moves the values away: colorsFor needs their
  // count while the vector is still full.
  v->setPartColors(cycleColors ? colorsFor(values.size()) : AppConstants::diskBarViewColors());
  v->setPartValues(std::move(values));
  return stage(v, QSize(480, 16));
}

std::unique_ptr<QWidget> panel() {
  auto* p = new DiskInfoGradientBgView;
  auto* name = new QLabel(QStringLiteral("External Disk (disk2)"), p);
  name->setFont(sfProBoldFont(13));
  name->move(16, 14);
  auto* bar = new MultiPartView(p);
  // Placed by hand, as no layout is used: 16 on the left and a width of 448 leave 16 on the right
  // of the staged 480.
  bar->setGeometry(16, 40, 448, 16);
  bar->setPartValues({200'000'000, 32'000'000'000, 64'000'000'000, 24'000'000'000});
  bar->setPartColors(AppConstants::diskBarViewColors());
  return stage(p, QSize(480, 72));
}

GalleryRegistration partitionBar([](GalleryRegistry& r) {
  r.add("controls/MultiPartView/one-partition", [] { return bar({500'000'000'000}); });
  r.add("controls/MultiPartView/four-partitions", [] {
    return bar({200'000'000, 120'000'000'000, 250'000'000'000, 130'000'000'000});
  });
  r.add("controls/MultiPartView/tiny-parts", [] {
    // Round brackets make 40 values of 1,000,000; braces would make a list of two numbers. With
    // the 4,000,000,000 added below, each small part is about 0.12 of a pixel in a bar 480 wide.
    std::vector<std::int64_t> values(40, 1'000'000);
    values.push_back(4'000'000'000);
    return bar(values);
  });
  r.add("controls/MultiPartView/more-parts-than-colours", [] {
    return bar({10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10}, false);
  });
  r.add("controls/MultiPartView/empty-disk", [] { return bar({0, 0}); });
  r.add("controls/DiskInfoGradientBgView/normal", panel);
});

}  // namespace
