// AbilityButton: a feature button of the main window's sidebar: a flat row
// with an image and a title. It fills its bounds with
// highlightBackgroundColor while its state is on and normalBackgroundColor
// otherwise, draws the image leftSpace points from its left edge, centred
// vertically, and the title betweenSpace points after it. A release of a
// single click over the button sends the action (clicked()); the state is
// the owner's to set.
//
// Threads: main thread only.
#pragma once

#include <QColor>
#include <QFont>

#include <optional>

#include "Kit/Button.h"

class AbilityButton : public vc::kit::Button {
  Q_OBJECT
 public:
  explicit AbilityButton(QWidget* parent = nullptr);

  std::optional<QString> imageName;
  std::optional<QSizeF> imageSize;
  std::optional<QFont> titleFont;
  std::optional<QColor> titleColor;
  double leftSpace = 0;
  double betweenSpace = 0;
  QColor normalBackgroundColor{0, 0, 0, 0};
  QColor highlightBackgroundColor{0, 0, 0, 0};
  double cornerRadius = 0;

  std::optional<QString> customTitle() const { return customTitle_; }
  void setCustomTitle(const std::optional<QString>& title);
  bool state() const { return state_; }
  void setState(bool on);

 protected:
  void draw(QPainter& painter) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::optional<QString> customTitle_;
  bool state_ = false;
  bool pressed_ = false;
};
