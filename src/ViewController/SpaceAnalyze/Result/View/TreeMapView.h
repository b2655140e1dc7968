// TreeMapView: one tile of the treemap - the entry's icon, name and size on
// a rounded coloured background. What it shows depends on its size (see
// TreeMapPanelLayout::tileContent). While the pointer moves over it, it has
// a 1-point blue border and shows the hover bubble; a single click is
// reported 0.2 s after its release unless a double click came first; the
// context menu offers "Show in Finder". Every action goes to the owner
// through the optional callbacks; a callback not set is skipped.
//
// Threads: main thread only.
#pragma once

#include <QColor>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "Kit/ClickCounter.h"
#include "Kit/Scheduler.h"
#include "LogicalLayer/LogicalLayerHeader/UiItem.h"

class SpaceBubbleViewController;

class TreeMapView : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kBorderWidth = 1;
  static constexpr const char* kBorderColorHex = "#057AFF";
  static constexpr vc::kit::Ms kSingleClickDelay{200};
  static constexpr int kIconSide = 32;
  static constexpr int kLabelHeight = 17;
  static constexpr int kLabelInset = 5;

  explicit TreeMapView(QWidget* parent = nullptr, vc::kit::Scheduler& scheduler = vc::kit::Scheduler::shared());
  ~TreeMapView() override;

  std::function<void()> onSingleClick;
  std::function<void()> onDoubleClick;
  std::function<void(QPoint)> onMoveMouse;
  std::function<void()> onShowInFinderMenuClick;

  QColor backGroundColor() const { return background_; }
  void setBackGroundColor(const QColor& color);
  bool isSelected() const { return selected_; }
  void setSelected(bool selected);

  // Shows the entry; nothing without one.
  void setFilesInfo(const std::optional<UiItem>& item);
  // Hands the entry to the bubble.
  void setSpaceBubbleData(const std::optional<UiItem>& item);
  SpaceBubbleViewController* spaceBubbleVC() const { return bubble_.get(); }

  QString titleText() const { return name_; }
  QString capacityText() const { return size_; }
  // The context menu's one action, as the menu would run it.
  void showTreeMapViewFileInFinder();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  vc::kit::Scheduler& scheduler_;
  vc::kit::ClickCounter clicks_;
  vc::kit::TimerId clickTimer_ = 0;
  QColor background_ = Qt::white;
  bool selected_ = false;
  std::optional<UiItem> item_;
  QString name_;
  QString size_;
  std::unique_ptr<SpaceBubbleViewController> bubble_;
};
