// WiperMethodView: one wipe method in the method grid, a pill 48 high with
// the method's icon, name and "(speed)". While the pointer is over it a blue
// overlay reading "Select" covers it (darker while pressed); at most one
// tile of the application shows that look (currentlyHoveredView). A release
// after a press tells the delegate. The method the screen holds as chosen
// is outlined in blue.
//
// Threads: main thread only.
#pragma once

#include <QColor>
#include <QPointer>

#include <optional>

#include "Kit/View.h"
#include "ViewController/Main/Bottom/DiskWiper/Child/Model/DiskWiperMethodModel.h"

class QLabel;
class WiperMethodView;
namespace vc::kit {
class ImageView;
}

class WiperMethodViewDelegate {
 public:
  virtual ~WiperMethodViewDelegate() = default;
  virtual void wiperMethodViewDidClick(WiperMethodView* view, const DiskWiperMethodModel& model) = 0;
};

class WiperMethodView : public vc::kit::View {
  Q_OBJECT
 public:
  static constexpr int kHeight = 48;
  static constexpr int kFixedWidth = 67;  // icon, margins and the parentheses beside the two texts
  static constexpr int kIconSide = 24;

  explicit WiperMethodView(QWidget* parent = nullptr);

  void setWiperMethodModelData(const DiskWiperMethodModel& model);
  const std::optional<DiskWiperMethodModel>& wiperMethodModel() const { return model_; }
  void setDelegate(WiperMethodViewDelegate* delegate) { delegate_ = delegate; }
  void setChosen(bool chosen);
  bool isChosen() const { return chosen_; }

  QLabel* nameLabel() const { return name_; }
  QLabel* descLabel() const { return desc_; }
  QLabel* selectLabel() const { return select_; }
  vc::kit::ImageView* iconImageView() const { return icon_; }
  QString iconName() const { return iconName_; }
  static WiperMethodView* currentlyHoveredView();

  // The tile's width for a method: its two texts plus kFixedWidth.
  static int widthFor(const DiskWiperMethodModel& model);

 protected:
  void draw(QPainter& painter) override;
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void resetHoverState();
  void showOverlay(const char* colorHex);

  vc::kit::ImageView* icon_;
  QLabel* name_;
  QLabel* desc_;
  QLabel* select_;
  QString iconName_;
  std::optional<DiskWiperMethodModel> model_;
  WiperMethodViewDelegate* delegate_ = nullptr;
  bool chosen_ = false;
  QColor overlay_;  // invalid: no overlay
};
