// ScrollView: the Kit's scroll view, a QScrollArea with the platform's
// settings: its scrollers (any QScrollBar; a Scroller gives its own width),
// whether it has each, their style, its border and its background.
//
// The scrollers shown are the view's own children, never the area's built-in
// bars: those stay hidden and do the scrolling, and each scroller shown
// mirrors its bar both ways (range, page, value). In the overlay style (the
// default, as on a current Mac) a scroller lies over the content's edge and
// takes no room; in the legacy style the content makes room for it. Either
// way a scroller shows only while there is something to scroll.
//
// The content's scrolled position is the clip view's bounds origin.
//
// Threads: main thread only.
#pragma once

#include <QColor>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

namespace vc::kit {

class ScrollView : public QScrollArea {
  Q_OBJECT
 public:
  enum class ScrollerStyle { legacy = 0, overlay = 1 };
  enum class BorderType { none = 0, line = 1 };

  explicit ScrollView(QWidget* parent = nullptr);

  ScrollerStyle scrollerStyle() const { return style_; }
  void setScrollerStyle(ScrollerStyle style);

  // The scrollers shown; the view owns them. Setting one replaces (and
  // deletes) the one before; null puts a plain Scroller in its place.
  QScrollBar* verticalScroller() const { return vertical_; }
  void setVerticalScroller(QScrollBar* scroller);
  QScrollBar* horizontalScroller() const { return horizontal_; }
  void setHorizontalScroller(QScrollBar* scroller);

  bool hasVerticalScroller() const { return hasVertical_; }
  void setHasVerticalScroller(bool has);
  bool hasHorizontalScroller() const { return hasHorizontal_; }
  void setHasHorizontalScroller(bool has);

  BorderType borderType() const;
  void setBorderType(BorderType type);
  bool drawsBackground() const { return drawsBackground_; }
  void setDrawsBackground(bool draws);
  QColor backgroundColor() const { return background_; }
  void setBackgroundColor(const QColor& color);

  QPoint boundsOrigin() const;
  // Moves the content; the bars keep it within their ranges.
  void setBoundsOrigin(QPoint origin);

  // The thickness of `scroller` (its scrollerWidth() for a Scroller, else
  // its size hint), in whole points.
  static int thickness(const QScrollBar* scroller);

 protected:
  // The thickness the view gives its scroller of `orientation`.
  virtual int scrollerThickness(Qt::Orientation orientation) const;
  // Runs before every layout of the scrollers (after any change of their
  // settings, the view's size or what there is to scroll), so a subclass can
  // put back settings of its own.
  virtual void willLayoutScrollers() {}
  // Sets whether the view has each scroller without laying them out.
  void keepScrollers(bool vertical, bool horizontal) {
    hasVertical_ = vertical;
    hasHorizontal_ = horizontal;
  }

  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void install(QPointer<QScrollBar>& slot, QScrollBar* scroller, Qt::Orientation orientation);
  void mirror(Qt::Orientation orientation);
  void layoutScrollers();
  void applyBackground();
  bool needs(Qt::Orientation orientation) const;

  ScrollerStyle style_ = ScrollerStyle::overlay;
  bool hasVertical_ = true;
  bool hasHorizontal_ = true;
  bool drawsBackground_ = true;
  QColor background_{Qt::white};
  QPointer<QScrollBar> vertical_;
  QPointer<QScrollBar> horizontal_;
  bool layingOut_ = false;
};

}  // namespace vc::kit
