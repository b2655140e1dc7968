// SpaceAnalyzeLoadingViewController: the screen a space-analysis window
// shows while its volume is scanned - the heading, the disk's name, a
// sentence naming the volume, the scan animation (internal or external
// volume), the progress bar with "Scanning" and "Done", the percentage, the
// path being scanned and Cancel. It has no scan logic: the owner writes the
// texts and progress into its controls and sets cancelButtonOnClick. The
// animation plays from startAnimation() to stopAnimation() only, so a screen
// taken away costs nothing.
//
// Threads: main thread only.
#pragma once

#include <QLabel>
#include <QWidget>

#include <functional>

class CustomProgressView;
class HighLightButton;
namespace vc::kit {
class AnimationView;
}

class SpaceAnalyzeLoadingViewController : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kContentWidth = 560;
  static constexpr int kAnimationSide = 200;

  SpaceAnalyzeLoadingViewController(bool isExternal, QWidget* parent = nullptr);

  QLabel* titleLabel() const { return titleLabel_; }
  QLabel* subTitleLabel() const { return subTitleLabel_; }
  QLabel* progress1Label() const { return progress1Label_; }
  QLabel* progress2Label() const { return progress2Label_; }
  QLabel* messageLabel() const { return messageLabel_; }
  QLabel* precentLabel() const { return precentLabel_; }
  QLabel* pathLabel() const { return pathLabel_; }
  CustomProgressView* progressView() const { return progressView_; }
  HighLightButton* cancelButton() const { return cancelButton_; }
  vc::kit::AnimationView* animationView() const { return animation_; }

  std::function<void()> cancelButtonOnClick;

  void setupUI();
  // Empties the bar and plays the animation of an internal or an external
  // volume; stopAnimation() takes the animation off the screen.
  void startAnimation(bool isExternal);
  void stopAnimation();
  // The path being scanned, cut at its end when it is too long.
  void setPath(const QString& path);
  QString path() const { return path_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void layoutContent();
  void makeAnimation(bool isExternal);

  QWidget* containerView_;
  QLabel* titleLabel_;
  QLabel* subTitleLabel_;
  QLabel* progress1Label_;
  QLabel* progress2Label_;
  vc::kit::AnimationView* animation_ = nullptr;
  bool isExternal_ = false;
  QLabel* messageLabel_;
  QLabel* precentLabel_;
  QLabel* pathLabel_;
  CustomProgressView* progressView_;
  HighLightButton* cancelButton_;
  QString path_;
};
