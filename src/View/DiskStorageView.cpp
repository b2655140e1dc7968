/*
 * Builds and lays out a small tile: an icon at the left with two lines of text beside it. makeNib
 * creates the parts and hands them over through setOutlets; awakeFromNib then gives them fonts,
 * colours and rounded corners. Positions depend on the width alone and are worked out again on
 * each resize, while sizeHint measures the texts in their current fonts.
 */
#include "View/DiskStorageView.h"

#include <QFontMetrics>

#include "Shared/AppConstants.h"
#include "Extension/FontExtension.h"
#include "Extension/ViewExtension.h"
#include "View/Theme.h"

namespace {

void setTextColor(QLabel* label, const QColor& color) {
  // Changing a copy of the label's palette keeps its other colour roles.
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, color);
  label->setPalette(p);
}

}  // namespace

DiskStorageView::DiskStorageView(QWidget* parent) : View(parent), storageTextColor_(Theme::standard().secondaryText) {}

vc::kit::NibObjects DiskStorageView::makeNib() {
  // The parts are children of the tile, so whoever takes over the tile owns them too.
  auto tile = std::make_unique<DiskStorageView>();
  auto* icon = new vc::kit::ImageView(tile.get());
  auto* name = new QLabel(tile.get());
  auto* storage = new QLabel(tile.get());
  tile->setOutlets(icon, name, storage);
  return vc::kit::NibObjects::of(std::move(tile));
}

void DiskStorageView::setOutlets(vc::kit::ImageView* icon, QLabel* name, QLabel* storage) {
  icon_ = icon;
  name_ = name;
  storage_ = storage;
  for (QLabel* label : {name, storage}) {
    label->setTextFormat(Qt::PlainText);  // names come from disks
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  }
  icon->setImageScaling(vc::kit::ImageView::Scaling::axesIndependently);
  layoutParts();
}

// Styles whatever outlets exist, so setOutlets has to come first. A storage colour set earlier was
// kept in its field and is applied here.
void DiskStorageView::awakeFromNib() {
  if (name_) {
    name_->setFont(sfProFont(kNameFontSize));
    setTextColor(name_, Theme::standard().tileNameText);
  }
  if (storage_) {
    storage_->setFont(sfProFont(kStorageFontSize));
    setTextColor(storage_, storageTextColor_);
  }
  if (icon_) bevelWithRadius(icon_, AppConstants::radius4);
}

void DiskStorageView::setStorageTextColor(const QColor& color) {
  storageTextColor_ = color;
  if (storage_) setTextColor(storage_, color);
  update();
}

QSize DiskStorageView::sizeHint() const {
  int text = 0;
  if (name_) text = std::max(text, QFontMetrics(name_->font()).horizontalAdvance(name_->text()));
  if (storage_) text = std::max(text, QFontMetrics(storage_->font()).horizontalAdvance(storage_->text()));
  // The wider text decides: with 80 for the name and 50 for the storage line the tile asks for 98
  // by 36.
  return QSize(kTextLeft + text, kStorageTop + kStorageHeight);
}

void DiskStorageView::resizeEvent(QResizeEvent*) { layoutParts(); }

void DiskStorageView::layoutParts() {
  // A tile narrower than the text's left edge gives the labels zero width, not a negative one.
  int textWidth = std::max(0, width() - kTextLeft);
  if (icon_) icon_->setGeometry(0, kIconTop, kIconSide, kIconSide);
  if (name_) name_->setGeometry(kTextLeft, 0, textWidth, kNameHeight);
  if (storage_) storage_->setGeometry(kTextLeft, kStorageTop, textWidth, kStorageHeight);
}
