// MainWindow: the window class of the application's main window. The
// window draws no platform frame: its content view fills it whole, and a
// title-bar area of its own lies over the content's top edge. That area
// holds the three standard buttons - close, minimise, zoom - which act on
// the window itself, at fixed places: 18 points in from the window's
// top-left corner, 18 points apart (left edge to left edge), on one line.
// The area takes only its buttons' clicks: the content beneath gets the
// rest, and a press there that no control of the content takes drags the
// window.
//
// The buttons are placed again at every layout pass of the window (showing,
// resizing, a change of state), so they keep their place whatever the
// window's size. A button shows while the window's flags allow it: the
// window helpers that hide title-bar buttons work here too. The main
// window's controller hides all three and shows its own buttons instead.
//
// A menu bar handed to the window lies in the title-bar area too, at the
// place its controller chose, as wide as its menus; it is painted over the
// content and takes its own clicks and the Alt key.
//
// The window's corners can be rounded. Where a compositor runs, the window
// is made with a clear background (the corners must be set before it is
// first shown) and the content's corners are cut to clear pixels, smoothly,
// by a part that stays above every other part of the window;
// elsewhere, or when the compositor is gone at a show, the window's shape is
// cut by a mask of the rounded rectangle, which follows its size.
//
// close() is QWidget's own; what closing the main window does to the
// application is for its controllers to decide.
//
// Threads: main thread only.
#pragma once

#include <QMenuBar>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>

#include "Kit/Nib.h"

class SystemControlButton;

class MainWindow : public QWidget, public vc::kit::NibObject {
  Q_OBJECT
 public:
  enum class ButtonKind { close = 0, miniaturize = 1, zoom = 2 };
  static constexpr int kButtonInset = 18;  // from the title-bar area's left and top edges
  static constexpr int kButtonStep = 18;   // left edge to left edge
  static constexpr int kTitleBarHeight = 50;

  explicit MainWindow(QWidget* parent = nullptr);

  // The content view fills the window; the window owns it.
  QWidget* contentView() const { return content_; }
  void setContentView(QWidget* view);
  QWidget* titleBarView() const { return titleBar_; }
  SystemControlButton* standardWindowButton(ButtonKind kind) const;
  // The window takes the bar (a null bar removes the current one).
  void setMenuBar(QMenuBar* bar);
  QMenuBar* menuBar() const { return menuBar_; }
  // The top-left corner of the menu bar in the title-bar area.
  void setMenuBarOrigin(QPoint origin);

  // Rounds the window's corners (0: square). `compositorRunning` tells
  // whether clear pixels show through (the Kit's probe when empty).
  void setCornerRadius(double radius, std::function<bool()> compositorRunning = {});
  double cornerRadius() const { return cornerRadius_; }
  // The rounded rectangle of `size` as a mask (pure).
  static QRegion roundedShape(QSize size, double radius);

  // Places the standard buttons (the window does so itself at each pass).
  void layoutTitleBarButtons();
  // Where the top-left corner of a standard button goes in the title-bar
  // area (pure).
  static QPoint buttonOrigin(ButtonKind kind);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool allows(ButtonKind kind) const;
  void applyCorners();
  void watchStacking(QObject* child);
  void act(ButtonKind kind);

  QPointer<QWidget> content_;
  QPointer<QMenuBar> menuBar_;
  QPoint menuBarOrigin_{kButtonInset + 3 * kButtonStep, 12};
  QWidget* titleBar_ = nullptr;
  std::array<SystemControlButton*, 3> buttons_{};
  double cornerRadius_ = 0;
  std::function<bool()> compositorRunning_;
  QWidget* cornerCutter_ = nullptr;  // clears the corners' pixels where a compositor runs
  QPoint dragGrab_;
  bool dragging_ = false;
};
