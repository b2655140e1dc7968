// LaunchLoadingView: covers the whole main window from the start until the
// first disk list is shown: the loading picture on a light ground and, when
// the start-up read found no disk, the error text on a pale red strip with
// a Retry button whose click runs the owner's handler.
//
// Threads: main thread only.
#pragma once

#include <QLabel>

#include <functional>

#include "Kit/View.h"

class HighLightButton;
namespace vc::kit {
class AnimationView;
}

class LaunchLoadingView : public vc::kit::View {
  Q_OBJECT
 public:
  explicit LaunchLoadingView(QWidget* parent = nullptr);

  QLabel* errorTipsLabel() const { return errorTipsLabel_; }
  HighLightButton* retryButton() const { return retryButton_; }
  // The width of the error strip: the measured text plus 40 points.
  int errorTipsLabelWidth() const { return errorTipsLabelWidth_; }

  std::function<void()> retryButtonClickHandler;
  // How texts are put in the interface language (localize() when empty).
  std::function<QString(const char*)> localizer;

  // The error text and the Retry button shown (true) or hidden.
  void showErrorTips(bool show);
  // Texts in the interface language; the strip measured again.
  void changeTextDisplay();
  void retryButtonClicked();

 protected:
  void draw(QPainter& painter) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void layoutParts();

  vc::kit::AnimationView* loadingImageView_;
  QLabel* errorTipsLabel_;
  HighLightButton* retryButton_;
  int errorTipsLabelWidth_ = 0;
};
