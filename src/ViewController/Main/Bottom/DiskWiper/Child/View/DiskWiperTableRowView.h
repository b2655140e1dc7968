// DiskWiperTableRowView: one target of the wiper's list, a whole disk or a
// volume: an icon, a name line, a warning line (red for a disk, grey for a
// container) and a Select button under a white bordered "Select" label that
// hides while the pointer is over the row. Select tells the delegate.
//
// Threads: main thread only.
#pragma once

#include "Kit/View.h"
#include "LogicalLayer/UIDiskEntry.h"
#include "LogicalLayer/UIVolumeEntry.h"

class HighLightButton;
class QLabel;
class DiskWiperTableRowView;
namespace vc::kit {
class ImageView;
}

class DiskWiperTableRowViewDelegate {
 public:
  virtual ~DiskWiperTableRowViewDelegate() = default;
  virtual void clickedSelectDiskButton(DiskWiperTableRowView* row) = 0;
};

class DiskWiperTableRowView : public vc::kit::View {
  Q_OBJECT
 public:
  static constexpr int kRowHeight = 80;
  static constexpr int kCardInset = 6;
  static constexpr int kButtonWidth = 96;
  static constexpr int kButtonHeight = 30;
  static constexpr int kIconSide = 40;
  static constexpr char kDiskWarningHex[] = "#F81E39";

  explicit DiskWiperTableRowView(QWidget* parent = nullptr);

  void setDiskModel(const UIDiskEntry& disk);
  void setContainerModel(const UIVolumeEntry& volume);
  void setDelegate(DiskWiperTableRowViewDelegate* delegate) { delegate_ = delegate; }
  void selectDiskButtonClicked();

  QLabel* diskNameLabel() const { return name_; }
  QLabel* diskDescLabel() const { return desc_; }
  HighLightButton* selectDiskButton() const { return button_; }
  QLabel* topLabel() const { return topLabel_; }

 protected:
  void draw(QPainter& painter) override;
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void styleWarning(const char* colorHex);

  vc::kit::ImageView* icon_;
  QLabel* name_;
  QLabel* desc_;
  HighLightButton* button_;
  QLabel* topLabel_;
  DiskWiperTableRowViewDelegate* delegate_ = nullptr;
};
