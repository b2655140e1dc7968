// OsInvalidView: the one-line message under the USB cards when the
// installer cannot be made for the chosen disk and installer: an icon and a
// text that the owner writes.
//
// Threads: main thread only.
#pragma once

#include "Kit/View.h"

class QLabel;

class OsInvalidView : public vc::kit::View {
  Q_OBJECT
 public:
  explicit OsInvalidView(QWidget* parent = nullptr);
  QLabel* titleLabel() const { return titleLabel_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QLabel* iconImageView_;
  QLabel* titleLabel_;
};
