// The page's header, storage bar and tile strip.
#include "ViewController/Main/Top/Child/DiskFunctionEntrance/DiskFunctionEntranceViewController.h"

#include "Shared/AppConstants.h"
#include "Extension/ApplicationExtension.h"
#include "Extension/ColorExtension.h"
#include "Extension/FontExtension.h"
#include "Extension/ImageExtension.h"
#include "Extension/ViewExtension.h"
#include "Kit/Bundle.h"
#include "LogicalLayer/InfoLogModule/HomeInfo.h"
#include "Tools/TextHelper.h"
#include "View/DiskStorageView.h"
#include "View/Theme.h"

namespace {

// An absent string becomes an empty one, so the labels can be filled without a check.
QString plain(const std::optional<std::string>& s) { return QString::fromStdString(s.value_or(std::string())); }
QColor hex(const char* h) { return colorWithHex(QString::fromLatin1(h)); }

}  // namespace

// Sets the looks that don't depend on the record. setupUI calls it first, because
// setupVolumeContainerInfoView may recolour the name afterwards.
void DiskFunctionEntranceViewController::setupHeaderTexts() {
  diskNameLabel_->setCustomFont(sfProBoldFont(24));
  diskNameLabel_->setCustomTextColor(hex(AppConstants::blackColorHex));
  diskNameLabel_->setCustomAlignment(Qt::AlignLeft);
  diskDesLabel_->setCustomFont(sfProFont(13));
  diskDesLabel_->setCustomTextColor(hex(AppConstants::grayColorHex));
  diskDesLabel_->setCustomAlignment(Qt::AlignLeft);
  diskCapacityLabel_->setAlignment(Qt::AlignCenter);
  // Keeps Qt from reading the text as markup.
  diskCapacityLabel_->setTextFormat(Qt::PlainText);
  diskCapacityLabel_->setFont(sfProFont(12));
  setBackGroundColor(diskCapacityLabel_, hex("#CAE4FF"));
  QPalette p = diskCapacityLabel_->palette();
  p.setColor(QPalette::WindowText, hex(AppConstants::blackColorHex));
  diskCapacityLabel_->setPalette(p);
  bevelWithRadius(diskCapacityLabel_, AppConstants::radius4);
  bevelWithRadius(storageBarView_, AppConstants::radius4);
}

// Fills the page from one record, chosen by diskType_: at most one of `disk` and `volume` is
// non-null. With neither, the texts are empty, the capacity is 0 bytes and no function rows are
// asked for.
void DiskFunctionEntranceViewController::setupUI() {
  setupHeaderTexts();
  const bool diskPage = diskType_ == DiskType::disk;
  const UIDiskEntry* disk = diskPage ? diskEntry_.get() : nullptr;
  const UIVolumeEntry* volume = diskPage ? nullptr : volumeEntry_.get();
  const auto tr = [this](const char* english) { return text(english); };

  // Icon, name, description, capacity.
  const bool external = disk ? disk->isExternal : volume && volume->isExternal;
  // A page without a record counts as internal.
  diskIconName_ = QString::fromLatin1(external ? "icon_external_disk" : "icon_Internal_disk");
  diskIconImageView_->setNamedImage(diskIconName_, vc::kit::Bundle::main());
  diskNameLabel_->setTextWithEllipsis(disk ? plain(disk->diskName) : volume ? plain(volume->volumeName) : QString());
  const std::optional<std::string> detail = disk ? disk->partionMap : volume ? volume->filesystemName : std::nullopt;
  diskDesLabel_->setTextWithEllipsis(EntranceLayout::descriptionText(external, detail, tr));
  const int64_t bytes = disk ? EntranceLayout::capacityOf(*disk) : volume ? EntranceLayout::capacityOf(*volume) : 0;
  diskCapacityLabel_->setText(EntranceLayout::sizeText(bytes));
  // Measured with the same 12-point font that setupHeaderTexts gives the label; change both
  // together or the width no longer fits the text.
  diskCapacityLabelWidth_ =
      int(TextHelper::widthOfString(diskCapacityLabel_->text(), sfProFont(12))) + EntranceLayout::kBadgePadding;
  layoutHeader();

  // Bar and detail panel.
  storageBarView_->doubleClickHandler = nullptr;
  // The handler was cleared just before, so a bar that can't be opened keeps none from an earlier
  // run.
  if (diskPage) {
    const EntranceLayout::Storage storage = disk ? EntranceLayout::diskStorage(*disk) : EntranceLayout::Storage{};
    storageBarView_->setPartValues(storage.values);
    storageBarView_->setPartColors(storage.colors);
    setupDiskContainerInfoView(storage);
    if (storage.doubleClickOpens && disk) {
      // The volume list as it is now, whatever later runs bring.
      auto volumes = std::make_shared<const std::vector<UIVolumeEntry>>(disk->pArrVolume);
      // Holds a shared copy of the volumes and neither the page nor the record, so it stays valid
      // when diskEntry_ is replaced. The index of the bar part is used as the index of the volume:
      // with 3 volumes, -1 and 3 are ignored and 2 opens the last.
      storageBarView_->doubleClickHandler = [volumes](int index) {
        if (index < 0 || size_t(index) >= volumes->size()) return;
        const UIVolumeEntry& v = (*volumes)[size_t(index)];
        // Skips a volume with no mount point; past this check the optional holds a value and may
        // be dereferenced.
        if (v.mountPoint.value_or(std::string()).empty()) return;
        Application::openPathInFinder(QString::fromStdString(*v.mountPoint));
        HomeInfo::sendClickDoubleClickDiskBar(v.isExternal ? "external volume" : "internal volume");
      };
    }
  } else {
    // Without a record there is nothing to divide: no parts and no tiles.
    const UIVolumeEntry empty;
    // Binds without a copy; `empty` lives to the end of this branch, which covers the calls that
    // use `v`.
    const UIVolumeEntry& v = volume ? *volume : empty;
    EntranceLayout::Storage storage = volume ? EntranceLayout::volumeStorage(v, tr) : EntranceLayout::Storage{};
    storageBarView_->setPartValues(storage.values);
    storageBarView_->setPartColors(storage.colors);
    setupVolumeContainerInfoView(v, storage);
    if (storage.doubleClickOpens) {
      // The pointer turns null when the page is destroyed, so a late double click does nothing.
      // Unlike the disk's handler, this one reads the record at click time.
      QPointer<DiskFunctionEntranceViewController> self(this);
      storageBarView_->doubleClickHandler = [self](int index) {
        if (self) self->storageBarDoubleClicked(index);
      };
    }
  }

  // Rows.
  static const std::vector<int32_t> none;
  // All three choices are const vectors, so the reference binds to the record's own list or to the
  // lasting empty one, without a copy.
  const std::vector<int32_t>& funcArr = disk ? disk->pArrFunc : volume ? volume->pArrFunc : none;
  constraintEntranceRowViews(getFunctionEntranceRowViews(funcArr));
}

// The part's index is ignored because the whole bar belongs to one volume. The record is checked
// again, as it may have changed since the handler was set.
void DiskFunctionEntranceViewController::storageBarDoubleClicked(int) {
  if (!volumeEntry_ || volumeEntry_->mountPoint.value_or(std::string()).empty()) return;
  Application::openPathInFinder(QString::fromStdString(*volumeEntry_->mountPoint));
  HomeInfo::sendClickDoubleClickDiskBar(volumeEntry_->isExternal ? "external volume" : "internal volume");
}

// Builds a new tile strip and makes it the scroll view's document; volume pages come through here
// too.
void DiskFunctionEntranceViewController::setupDiskContainerInfoView(const EntranceLayout::Storage& storage) {
  QWidget* strip = createContainerInfoViews(storage.tiles);
  setBackGroundColor(strip, Theme::standard().clear);
  // Qt hides a widget when its parent changes, hence the show() below; lower() then puts it
  // beneath its siblings in the container.
  scrollView_->setParent(containerInfoBgView_);
  scrollView_->setGeometry(containerInfoBgView_->rect());
  scrollView_->show();
  scrollView_->lower();
  scrollView_->setDocumentView(strip);
  documentView_ = strip;
  // Runs last, when the new strip is already in place.
  viewDidLayout();
}

void DiskFunctionEntranceViewController::setupVolumeContainerInfoView(const UIVolumeEntry& volume,
                                                                      const EntranceLayout::Storage& storage) {
  // An unmounted volume's name shows in light grey.
  const bool mounted = !volume.mountPoint.value_or(std::string()).empty();
  // Repeats the font and alignment of setupHeaderTexts; only the colour can differ, grey instead
  // of black.
  diskNameLabel_->setCustomFont(sfProBoldFont(24));
  diskNameLabel_->setCustomAlignment(Qt::AlignLeft);
  diskNameLabel_->setCustomTextColor(hex(mounted ? AppConstants::blackColorHex : AppConstants::grayColorHex3));
  setupDiskContainerInfoView(storage);
}

// Lays the tiles side by side on a strip that has no parent yet. The offsets must number one more
// than the tiles, since tile i reaches from offsets[i] to offsets[i + 1]: with 0, 120, 260 the
// tiles are 120 and 140 wide and the strip 260.
QWidget* DiskFunctionEntranceViewController::createContainerInfoViews(const std::vector<EntranceLayout::Tile>& tiles) {
  auto* strip = new QWidget;
  const std::vector<int> offsets = EntranceLayout::tileOffsets(tiles);
  for (size_t i = 0; i < tiles.size(); ++i) {
    const EntranceLayout::Tile& t = tiles[i];
    // release() gives up the smart pointer's ownership; setParent then makes the strip the owner,
    // which deletes the tile with itself.
    DiskStorageView* tile = vc::kit::createFromNib<DiskStorageView>().release();
    tile->setParent(strip);
    tile->iconImageView()->setImage(createImage(t.swatch));
    tile->containerNameLabel()->setText(t.title);
    // Red marks a tile whose size is not known.
    tile->setStorageTextColor(hex(t.unknownSize ? AppConstants::redColorHex : AppConstants::grayColorHex));
    tile->storageLabel()->setText(t.size);
    tile->setGeometry(offsets[i], 0, offsets[i + 1] - offsets[i], EntranceLayout::kTileHeight);
  }
  // The last offset is the full width; the list needs at least one entry even when there are no
  // tiles.
  strip->resize(offsets.back(), EntranceLayout::kTileHeight);
  return strip;
}
