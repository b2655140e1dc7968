// USBDeviceViewItem: the card of one USB disk on the USB choice screen: a
// disk picture, the disk's name (one line when it fits the card with room
// to spare, else two, cut with an ellipsis; the whole name is the card's
// tool tip), its size and a white "Select" button whose click goes to
// `onSelect` with the card.
//
// Threads: main thread only.
#pragma once

#include <functional>

#include "Kit/View.h"
#include "LogicalLayer/UIDiskEntry.h"

class HighLightButton;
class QLabel;

class USBDeviceViewItem : public vc::kit::View {
  Q_OBJECT
 public:
  static constexpr int kWidth = 220;
  static constexpr int kHeight = 270;
  static constexpr int kItemWidth = 196;  // the width the name is measured against
  static constexpr int kNameAllowance = 10;
  static constexpr int kOneLineHeight = 20;
  static constexpr int kTwoLinesHeight = 40;

  explicit USBDeviceViewItem(QWidget* parent = nullptr);

  void diskEntry(const UIDiskEntry& entry);
  // The name's font, and the height of its box for a name `nameWidth` wide in it.
  static QFont nameFont();
  static int nameHeight(double nameWidth);
  int nameHeight() const { return nameHeight_; }
  const UIDiskEntry& entry() const { return entry_; }
  void setSelectTitle(const QString& title);
  std::function<void(USBDeviceViewItem*)> onSelect;

  QLabel* nameLabel() const { return nameLabel_; }
  QLabel* usageLabel() const { return usageLabel_; }
  HighLightButton* selectButton() const { return selectButton_; }
  void selectButtonClicked();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void styleSelectButton();
  void layoutParts();

  UIDiskEntry entry_;
  QLabel* iconView_;
  QLabel* nameLabel_;
  QLabel* usageLabel_;
  HighLightButton* selectButton_;
  int nameHeight_ = kOneLineHeight;
};
