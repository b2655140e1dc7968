// NoSystemTipsView: the panel in the middle of the macOS choice screen's
// list area when there is no product to offer: a line of text and a
// "Refresh" button whose click goes to the handler its owner installs.
//
// Threads: main thread only.
#pragma once

#include <functional>

#include "Kit/View.h"

class HighLightButton;
class QLabel;

class NoSystemTipsView : public vc::kit::View {
  Q_OBJECT
 public:
  explicit NoSystemTipsView(QWidget* parent = nullptr);

  std::function<void()> refreshButtonClickHandler;
  QLabel* tipsLabel() const { return tipsLabel_; }
  HighLightButton* refreshButton() const { return refreshButton_; }
  void refreshButtonClicked();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QLabel* iconView_;
  QLabel* tipsLabel_;
  HighLightButton* refreshButton_;
};
