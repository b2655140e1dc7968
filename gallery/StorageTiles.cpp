// The storage tiles of a disk page.
#include <QHBoxLayout>

#include "Shared/AppConstants.h"
#include "Extension/ImageExtension.h"
#include "GalleryRegistry.h"
#include "Kit/Nib.h"
#include "Stage.h"
#include "Kit/Simulate.h"
#include "View/DiskStorageScrollView.h"
#include "View/DiskStorageView.h"

namespace {

// release() hands the tile to the caller as a bare pointer, so it must go into a layout or get a
// parent to be deleted. The colour is a position in diskBarViewColors(); the calls here use 0 to
// 6.
DiskStorageView* tile(const QString& name, const QString& size, int colour) {
  DiskStorageView* t = vc::kit::createFromNib<DiskStorageView>().release();
  t->iconImageView()->setImage(createImage(AppConstants::diskBarViewColors()[colour], QSize(12, 12)));
  t->containerNameLabel()->setText(name);
  t->storageLabel()->setText(size);
  t->resize(t->sizeHint());
  return t;
}

// Adding the tiles to the layout makes them children of the strip, and stage() takes the strip in
// turn. No size is given, so the stage uses the size hint that the layout works out.
std::unique_ptr<QWidget> row(std::vector<DiskStorageView*> tiles) {
  auto* strip = new QWidget;
  auto* layout = new QHBoxLayout(strip);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(24);
  for (DiskStorageView* t : tiles) layout->addWidget(t);
  return stage(strip);
}

// More tiles than the strip shows, as a disk with many volumes has.
std::unique_ptr<QWidget> strip() {
  auto* view = new DiskStorageScrollView;
  view->resize(420, 52);  // room below the tiles for the overlay scroller
  auto* tiles = new QWidget;
  auto* layout = new QHBoxLayout(tiles);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(24);
  const char* names[] = {"EFI", "Macintosh HD", "Data", "Preboot", "Recovery", "VM", "Backup"};
  const char* sizes[] = {"209.7 MB", "10.2 GB", "245.1 GB", "5.8 GB", "1.1 GB", "2.1 GB", "512.0 GB"};
  // The count of 7 must match both arrays, and the index also picks the tile's colour.
  for (int i = 0; i < 7; ++i) layout->addWidget(tile(names[i], sizes[i], i));
  // No layout surrounds this widget, so it is sized by hand before the scroll view gets it. What
  // goes beyond the view's width of 420 is the part to scroll to.
  tiles->resize(tiles->sizeHint());
  view->setDocumentView(tiles);
  return stage(view, QSize(420, 52));
}

GalleryRegistration storageTiles([](GalleryRegistry& r) {
  r.add("controls/DiskStorageScrollView/at-start", strip);
  r.add("controls/DiskStorageScrollView/scrolled", strip, [](QWidget& w) {
    auto* view = find<DiskStorageScrollView>(w);
    // Qt counts 120 for one notch of a wheel, so this is twelve notches. They go to the viewport,
    // the widget in a scroll area that receives wheel events.
    for (int i = 0; i < 12; ++i) vc::kit::Simulate::wheel(view->viewport(), QPoint(0, -120));
  });
  r.add("controls/DiskStorageView/one", [] { return row({tile("EFI", "209.7 MB", 0)}); });
  r.add("controls/DiskStorageView/strip", [] {
    return row({tile("EFI", "209.7 MB", 0), tile("Macintosh HD", "245.1 GB", 1), tile("Data", "120.4 GB", 2),
                tile("Untitled", "0 bytes", 3)});
  });
  r.add("controls/DiskStorageView/long-name", [] {
    return row({tile("Photos and Videos Archive 2019-2024", "1.2 TB", 4)});
  });
});

}  // namespace
