// The two overlay panels a screen lays over part of itself while the user
// waits: TaskStopAnimationView shows a short title then a small looping
// animation, both centred, while a running task is being stopped;
// NTFSConvertAnimationView shows only the animation, in the frame its nib
// gives, while NTFS write access is switched or a volume unlocked. Both are
// made from their nibs, fill the view they cover (the owner pins their
// edges), and take every press, release and drag on them so that nothing
// beneath can be clicked.
//
// Threads: main thread only.
#pragma once

#include <QLabel>
#include <QPointer>

#include "Kit/AnimationView.h"
#include "Kit/Nib.h"
#include "Kit/View.h"

// What both panels share: the rounded background and the animation.
class AnimationOverlayView : public vc::kit::View {
  Q_OBJECT
 public:
  QColor bgColor() const { return bgColor_; }
  void setBgColor(const QColor& color);

  // Puts the animation into the animation frame, filling it, and plays it
  // in a loop; a stopped panel starts again.
  void startAnimation();
  // Stops the animation where it is; the owner removes the panel.
  void stopAnimation();
  vc::kit::AnimationView* loadingAnimationView() const { return loading_; }
  QWidget* animationBgView() const { return animationBg_; }

 protected:
  AnimationOverlayView(const QColor& bgColor, QWidget* parent);
  void setAnimationBgView(QWidget* frame) { animationBg_ = frame; }
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  QColor bgColor_;
  QPointer<QWidget> animationBg_;
  vc::kit::AnimationView* loading_;  // owned by the panel until started, then by the frame
};

class TaskStopAnimationView : public AnimationOverlayView {
  Q_OBJECT
 public:
  static constexpr double kSpace = 5;            // between the title and the animation
  static constexpr double kAnimationSide = 16;
  static constexpr double kTitleHeight = 16;
  static constexpr double kContentHeight = 32;
  static constexpr int kTitleFontSize = 13;

  explicit TaskStopAnimationView(QWidget* parent = nullptr);
  static vc::kit::NibObjects makeNib();

  QString customTitle() const { return customTitle_; }
  // Lays the title and the animation frame out again for `title`.
  void setCustomTitle(const QString& title);
  // Covers `target` (the button whose task is being stopped) with `title`
  // and plays; uncover stops and puts the panel back, hidden, in `home`.
  void cover(QWidget* target, const QString& title);
  void uncover(QWidget* home);
  double space() const { return space_; }
  void setSpace(double space) { space_ = space; }

  QLabel* titleLabel() const { return titleLabel_; }
  vc::kit::View* contentBgView() const { return contentBg_; }

  // The centred box and, inside it, the title and the animation frame, for
  // a title `titleWidth` wide in `bounds`.
  struct Layout {
    QRectF content;
    QRectF title;      // in the box
    QRectF animation;  // in the box
  };
  static Layout layout(const QRectF& bounds, double titleWidth, double space);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void setupUI(const QString& title);
  void placeContent();

  QString customTitle_;
  double space_ = kSpace;
  double titleWidth_ = 0;
  vc::kit::View* contentBg_;
  QLabel* titleLabel_;
};

class NTFSConvertAnimationView : public AnimationOverlayView {
  Q_OBJECT
 public:
  static constexpr double kAnimationSide = 24;  // the frame the nib gives

  explicit NTFSConvertAnimationView(QWidget* parent = nullptr);
  static vc::kit::NibObjects makeNib();
  void setAnimationBgView(QWidget* frame) { AnimationOverlayView::setAnimationBgView(frame); }

 protected:
  void resizeEvent(QResizeEvent* event) override;
};
