// NoUsbDeviceTipsView: the hint shown in place of the disk cards when no USB
// disk is attached: a disk picture and one line whose text the owner sets.
//
// Threads: main thread only.
#pragma once

#include "Kit/View.h"

class QLabel;

class NoUsbDeviceTipsView : public vc::kit::View {
  Q_OBJECT
 public:
  explicit NoUsbDeviceTipsView(QWidget* parent = nullptr);
  QLabel* tipsLabel() const { return tipsLabel_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QLabel* iconView_;
  QLabel* tipsLabel_;
};
