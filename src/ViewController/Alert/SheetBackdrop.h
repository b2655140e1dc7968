// SheetBackdrop: what a window shows behind its sheets. It covers the whole
// window, dims it and draws each sheet's drop shadow, so the page behind
// reads as inactive and the sheet as a panel lying on it - painted inside
// the window itself, so no compositor is needed. It follows its sheets'
// moves and sizes, takes no input (the sheets are window-modal already)
// and hides when the last sheet goes.
//
// Threads: main thread only.
#pragma once

#include <QPointer>
#include <QWidget>

#include <vector>

class SheetBackdrop : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kDimAlpha = 46;      // black over the window, of 255
  static constexpr int kShadowRadius = 18;  // how far the shadow spreads
  static constexpr int kShadowDrop = 6;     // the shadow's offset downwards

  // The backdrop of `window`, made on first use; a child of the window.
  static SheetBackdrop* of(QWidget* window);

  // Shows the backdrop under `sheet` until the sheet is hidden or gone.
  void addSheet(QWidget* sheet);
  // Where the shadows are drawn, in the backdrop's coordinates.
  std::vector<QRect> sheetRects() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  explicit SheetBackdrop(QWidget* window);
  void refresh();

  std::vector<QPointer<QWidget>> sheets_;
};
