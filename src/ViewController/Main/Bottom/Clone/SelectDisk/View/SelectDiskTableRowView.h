// SelectDiskTableRowView: one disk of the disk picker, drawn as a card 64
// high in a row of 80: the disk's picture, its name, its kind with its
// partition scheme, and its size in a small rounded label laid exactly over
// the blue Select button. While the pointer is over the row the size label
// hides and the button shows. Select tells the delegate, and so does a
// click anywhere else on the row (pressed and released on it): that click
// selects the row, which picks the disk as the button does.
//
// Threads: main thread only.
#pragma once

#include <QPointer>

#include "Kit/View.h"
#include "LogicalLayer/UIDiskEntry.h"

class HighLightButton;
class QLabel;
class SelectDiskTableRowView;
namespace vc::kit {
class ImageView;
}

class SelectDiskTableRowViewDelegate {
 public:
  virtual ~SelectDiskTableRowViewDelegate() = default;
  virtual void clickedSelectDiskButton(SelectDiskTableRowView* row) = 0;
  virtual void clickedRowView(SelectDiskTableRowView* row) = 0;
};

class SelectDiskTableRowView : public vc::kit::View {
  Q_OBJECT
 public:
  static constexpr int kRowHeight = 80;
  static constexpr int kCardInset = 8;  // above and below the card
  static constexpr int kButtonWidth = 96;
  static constexpr int kButtonHeight = 30;
  static constexpr int kIconSide = 40;
  static constexpr double kBorderWidth = 1.0;

  explicit SelectDiskTableRowView(QWidget* parent = nullptr);

  vc::kit::ImageView* diskIconImageView() const { return icon_; }
  QLabel* diskNameLabel() const { return name_; }
  QLabel* diskDescLabel() const { return desc_; }
  HighLightButton* selectDiskButton() const { return button_; }
  QLabel* topLabel() const { return topLabel_; }
  SelectDiskTableRowViewDelegate* delegate() const { return delegate_; }
  void setDelegate(SelectDiskTableRowViewDelegate* delegate) { delegate_ = delegate; }

  void diskModel(const UIDiskEntry& entry);
  void selectDiskButtonClicked();

  // The kind line: "USB External Disk" or "Internal Physical Disk"
  // (localised), with the partition scheme in parentheses unless it is empty
  // or a single space.
  static QString descriptionText(bool isExternal, const std::optional<std::string>& partionMap);
  static QString sizeText(int64_t bytes);

 protected:
  void draw(QPainter& painter) override;
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  vc::kit::ImageView* icon_;
  QLabel* name_;
  QLabel* desc_;
  HighLightButton* button_;
  QLabel* topLabel_;
  SelectDiskTableRowViewDelegate* delegate_ = nullptr;
  bool pressed_ = false;
};
