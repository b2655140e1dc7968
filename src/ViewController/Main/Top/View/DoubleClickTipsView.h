// DoubleClickTipsView: the small tip under a volume's storage bar that says
// a double-click on the bar opens the volume in the file viewer. A close
// control tells the delegate, which removes the tip for good.
//
// Threads: main thread only.
#pragma once

#include <QAbstractButton>
#include <QPointer>

#include "Kit/Nib.h"
#include "Kit/View.h"
#include "View/StaticTextViews.h"

class DoubleClickTipsViewDelegate {
 public:
  virtual ~DoubleClickTipsViewDelegate() = default;
  virtual void closeDoubleClickTipsView() = 0;
};

class DoubleClickTipsView : public vc::kit::View {
  Q_OBJECT
 public:
  static constexpr int kWidth = 256;
  static constexpr int kHeight = 73;
  static constexpr int kTextLeft = 12;
  static constexpr int kTextTop = 12;
  static constexpr int kCloseSide = 16;
  static constexpr int kCloseMargin = 8;
  static constexpr int kFontSize = 13;

  explicit DoubleClickTipsView(QWidget* parent = nullptr);
  static vc::kit::NibObjects makeNib();

  NotScrollTextView* descTextView() const { return descTextView_; }
  QAbstractButton* closeButton() const { return closeButton_; }
  DoubleClickTipsViewDelegate* delegate = nullptr;  // not owned

  // The close control's action.
  void closeDoubleClickTipsView();
  void awakeFromNib() override;

 protected:
  void draw(QPainter& painter) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void setupTextView();

  QPointer<NotScrollTextView> descTextView_;
  QPointer<QAbstractButton> closeButton_;
};
