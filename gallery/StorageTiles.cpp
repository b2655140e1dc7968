// The storage tiles of a disk page.
#include <QHBoxLayout>

#include "App/AppConstants.h"
#include "Extension/ImageExtension.h"
#include "GalleryRegistry.h"
#include "Kit/Nib.h"
#include "Stage.h"
#include "View/DiskStorageView.h"

namespace {

DiskStorageView* tile(const QString& name, const QString& size, int colour) {
  DiskStorageView* t = vc::kit::createFromNib<DiskStorageView>().release();
  t->iconImageView()->setImage(createImage(AppConstants::diskBarViewColors()[colour], QSize(12, 12)));
  t->containerNameLabel()->setText(name);
  t->storageLabel()->setText(size);
  t->resize(t->sizeHint());
  return t;
}

std::unique_ptr<QWidget> row(std::vector<DiskStorageView*> tiles) {
  auto* strip = new QWidget;
  auto* layout = new QHBoxLayout(strip);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(24);
  for (DiskStorageView* t : tiles) layout->addWidget(t);
  return stage(strip);
}

GalleryRegistration storageTiles([](GalleryRegistry& r) {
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
