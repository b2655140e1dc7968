// HoverClickView: a clickable panel whose background follows the pointer
// (normal, hovered, pressed), framed by a dashed rounded border, that runs
// `onClick` on a single click. It knows nothing of what it stands for.
//
//   pointer enters  hover    pointer leaves  normal
//   press           press    release (count 1)  normal, then onClick
//   release with any other click count: nothing
//
// Presses and releases end here; the release does not look where the
// pointer is. After a click the normal colour shows until the pointer
// enters again.
//
// Threads: main thread only.
#pragma once

#include <QColor>

#include <functional>

#include "Kit/ClickCounter.h"
#include "Kit/View.h"

enum class HoverClickViewState { normal = 0, hover = 1, press = 2 };

class HoverClickView : public vc::kit::View {
  Q_OBJECT
 public:
  static constexpr double dotLineHeight = 1.0;
  static constexpr double dotLineGap = 4.0;
  static constexpr double dotLineLength = 4.0;

  explicit HoverClickView(QWidget* parent = nullptr);

  QColor normalBackgroundColor() const { return normal_; }
  void setNormalBackgroundColor(const QColor& color);
  QColor hoverBackgroundColor() const { return hover_; }
  void setHoverBackgroundColor(const QColor& color);
  QColor pressBackgroundColor() const { return press_; }
  void setPressBackgroundColor(const QColor& color);
  QColor dotLineColor() const { return dotLine_; }
  void setDotLineColor(const QColor& color);
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double radius);

  std::function<void()> onClick;
  HoverClickViewState currentState() const { return state_; }
  // Repaints nothing by itself; see updateBackgroundColor.
  void setCurrentState(HoverClickViewState state) { state_ = state; }
  // Shows the background of `state` (which need not be the current one).
  void updateBackgroundColor(HoverClickViewState state);
  // Runs onClick when one is set.
  void performClick();
  // The dashed border's path: the bounds inset by half the line width.
  QRectF borderRect() const;

 protected:
  void draw(QPainter& painter) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  QColor normal_{Qt::white};
  QColor hover_{Qt::lightGray};
  QColor press_{Qt::darkGray};
  QColor dotLine_;
  double cornerRadius_ = 16;
  HoverClickViewState state_ = HoverClickViewState::normal;
  vc::kit::ClickCounter clicks_;
};
