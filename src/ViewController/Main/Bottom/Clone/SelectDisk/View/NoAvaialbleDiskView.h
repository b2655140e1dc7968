// NoAvaialbleDiskView: the empty-state panel of a disk list - a picture of
// a disk and one line below it, whose text the owner sets.
//
// Threads: main thread only.
#pragma once

#include "Kit/View.h"

class QLabel;
namespace vc::kit {
class ImageView;
}

class NoAvaialbleDiskView : public vc::kit::View {
  Q_OBJECT
 public:
  static constexpr int kWidth = 450;
  static constexpr int kHeight = 170;
  explicit NoAvaialbleDiskView(QWidget* parent = nullptr);
  QLabel* tipsLabel() const { return tips_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  vc::kit::ImageView* icon_;
  QLabel* tips_;
};
