// FlatButton: what the primary and the secondary push buttons share. Each
// paints itself - a flat fill over its whole bounds (cut to its layer's
// corners) and one centred line of text, `customTitle`, neither truncated
// nor wrapped - and makes its own click: a release with a click count of 1
// over the button sends the action (QAbstractButton's clicked()). A release
// outside the button cancels, and so does a second or third click of a
// series. The platform's press tracking does not run.
//
// The enabled flag is the control's own: a disabled button still takes its
// mouse events (which set only its disabled look) and keeps them from what
// lies beneath, but sends no action; nor does the keyboard.
//
// The current colours are what the events wrote last; a subclass says what
// each event writes.
//
// Threads: main thread only.
#pragma once

#include <QAbstractButton>

#include <optional>

#include "Kit/Control.h"

class FlatButton : public vc::kit::Control<QAbstractButton> {
  Q_OBJECT
 public:
  static constexpr int kTitlePadding = 16;  // each side, for the size hint
  static constexpr int kDefaultHeight = 32;

  std::optional<QString> customTitle() const { return customTitle_; }
  void setCustomTitle(const std::optional<QString>& title);
  std::optional<QFont> titleFont() const { return titleFont_; }

  // The fill the button draws now.
  QColor backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(const QColor& color);

  // Sends the action, unless the button is disabled.
  void performClick();

  // Where one line of `textSize` stands, centred in `bounds` (overflowing
  // equally on both sides when larger).
  static QRectF titleRect(const QRectF& bounds, QSizeF textSize);

  QSize sizeHint() const override;

 protected:
  explicit FlatButton(QWidget* parent);
  void setTitleFontValue(const std::optional<QFont>& font);

  // The colour of the fill while enabled, and of the title now.
  virtual QColor currentFill() const = 0;
  virtual QColor currentTitleColor() const = 0;
  // What each event does to the current colours.
  virtual void pointerEntered() = 0;
  virtual void pointerExited() = 0;
  virtual void pressed() = 0;
  virtual void released() = 0;

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void relayout();
  QFont drawnFont() const;

  std::optional<QString> customTitle_ = QString();
  std::optional<QFont> titleFont_;
  QColor backgroundColor_;
  QRectF titleRect_;  // for the current size, title and font
  bool pressInside_ = false;
};
