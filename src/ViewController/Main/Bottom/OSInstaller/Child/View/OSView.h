// OSView: the tile of one macOS product on the macOS choice screen: an icon
// and "name (version)" on a pill, with a blue "Select" cover while the
// pointer is over it (one tile of the application at a time) and a darker
// one while pressed. A release after a press reports the click, with the
// tile's product (an empty one when it has none).
//
// Threads: main thread only.
#pragma once

#include <QPointer>

#include <functional>
#include <memory>

#include "Kit/View.h"

class MacOsProductEntry;
class QLabel;

class OSView : public vc::kit::View {
  Q_OBJECT
 public:
  static constexpr int kHeight = 48;
  static constexpr int kTextAllowance = 62;  // icon and margins around the caption

  explicit OSView(QWidget* parent = nullptr);

  // "name (version)", absent values as empty texts.
  static QString caption(const MacOsProductEntry& entry);
  // The width a tile of `entry` needs.
  static int tileWidth(const MacOsProductEntry& entry);

  void setOSEntryData(std::shared_ptr<const MacOsProductEntry> entry);
  const std::shared_ptr<const MacOsProductEntry>& osEntry() const { return osEntry_; }
  // The delegate's osViewDidClick.
  std::function<void(OSView*, std::shared_ptr<const MacOsProductEntry>)> onClick;
  void setSelectTitle(const QString& title);

  QLabel* nameLabel() const { return nameLabel_; }
  QLabel* selectLabel() const { return selectLabel_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void resetHoverState();
  void showCover(const char* colorHex);

  static QPointer<OSView> currentlyHoveredView_;
  QLabel* iconImageView_;
  QLabel* nameLabel_;
  QLabel* selectLabel_;
  std::shared_ptr<const MacOsProductEntry> osEntry_;
};
