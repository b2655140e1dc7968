// DiskStorageView: one tile of the storage strip on a disk's page - a colour
// mark, the name of a container or volume, and its size below the name.
// Tiles are made from their nib; the owner fills the three parts and sizes
// the tile to its texts (sizeHint).
//
// Threads: main thread only.
#pragma once

#include <QLabel>
#include <QPointer>

#include "Kit/ImageView.h"
#include "Kit/Nib.h"
#include "Kit/View.h"

class DiskStorageView : public vc::kit::View {
  Q_OBJECT
 public:
  // The nib's layout.
  static constexpr int kIconSide = 12;
  static constexpr int kIconTop = 3;
  static constexpr int kTextLeft = 18;  // icon and gap
  static constexpr int kNameHeight = 18;
  static constexpr int kStorageTop = 20;
  static constexpr int kStorageHeight = 16;
  static constexpr int kNameFontSize = 13;
  static constexpr int kStorageFontSize = 12;

  explicit DiskStorageView(QWidget* parent = nullptr);
  static vc::kit::NibObjects makeNib();

  // Outlets.
  vc::kit::ImageView* iconImageView() const { return icon_; }
  QLabel* containerNameLabel() const { return name_; }
  QLabel* storageLabel() const { return storage_; }
  void setOutlets(vc::kit::ImageView* icon, QLabel* name, QLabel* storage);

  QColor storageTextColor() const { return storageTextColor_; }
  void setStorageTextColor(const QColor& color);

  void awakeFromNib() override;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutParts();

  QPointer<vc::kit::ImageView> icon_;
  QPointer<QLabel> name_;
  QPointer<QLabel> storage_;
  QColor storageTextColor_;
};
