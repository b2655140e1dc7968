// SpaceBubbleViewController: the hover bubble of a treemap tile - a small
// white popup beside the pointer with the entry's icon, its name and, on a
// second line, its size and, for a folder, its entry count
// ("1.5 GB | 42 items"). Texts too long for the bubble run through it as a
// marquee.
//
// Threads: main thread only.
#pragma once

#include <QLabel>
#include <QWidget>

#include <optional>

#include "LogicalLayer/LogicalLayerHeader/UiItem.h"

class ScrollingTextField;

class SpaceBubbleViewController : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 180;
  static constexpr int kHeight = 48;
  static constexpr int kIconSide = 30;
  static constexpr int kMargin = 8;
  static constexpr int kTrailing = 5;
  static constexpr int kLineHeight = 16;

  explicit SpaceBubbleViewController(QWidget* parent = nullptr);

  // Fills the bubble; nothing without an item.
  void setSpaceBubbleVCData(const std::optional<UiItem>& item);
  // Shows the bubble with its top-left corner near `globalPos`.
  void showAt(const QPoint& globalPos);

  QString nameText() const { return name_; }
  QString lineText() const { return line_; }
  QLabel* iconImageView() const { return icon_; }
  ScrollingTextField* nameLabel() const { return nameLabel_; }
  ScrollingTextField* capicityAndNumLabel() const { return capicityAndNumLabel_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void place();

  QLabel* icon_;
  ScrollingTextField* nameLabel_;
  ScrollingTextField* capicityAndNumLabel_;
  QString name_;
  QString line_;
};
