// SelectedDiskView: the card of the disk that fills one slot of the clone
// set-up screen - the disk's icon, its name (cut with "…" to the card's
// width, at most 40 high), its capacity and a close button that tells the
// delegate. The card does not clear itself: emptying the slot is the
// delegate's work. Presses, releases and drags on the card end here, so a
// click on the card never reaches the tile under it; the close button
// still gets its own.
//
// Threads: main thread only.
#pragma once

#include <QPointer>

#include <optional>

#include "Kit/View.h"
#include "LogicalLayer/UIDiskEntry.h"

class CanTruncatedTextView;
class HoverButton;
class QLabel;
class SelectedDiskView;
namespace vc::kit {
class ImageView;
}

class SelectedDiskViewDelegate {
 public:
  virtual ~SelectedDiskViewDelegate() = default;
  virtual void closeButtonClicked(SelectedDiskView* view) = 0;
};

class SelectedDiskView : public vc::kit::View {
  Q_OBJECT
 public:
  static constexpr int kWidth = 300;
  static constexpr int kHeight = 230;
  static constexpr int kIconSide = 72;
  static constexpr int kNameFontSize = 16;
  static constexpr double kMaxNameHeight = 40;
  static constexpr int kCloseSide = 20;
  static constexpr const char* kBackgroundHex = "#F0F6F7";

  explicit SelectedDiskView(QWidget* parent = nullptr);

  vc::kit::ImageView* diskIconImgeView() const { return icon_; }
  CanTruncatedTextView* diskNameTextView() const { return name_; }
  QLabel* diskCapacityLabel() const { return capacity_; }
  HoverButton* closeButton() const { return close_; }
  double diskNameTextViewHeightConstraint() const { return nameHeight_; }
  SelectedDiskViewDelegate* delegate() const { return delegate_; }
  void setDelegate(SelectedDiskViewDelegate* delegate) { delegate_ = delegate; }

  void closeButtonClicked();
  // Fills the card; with no record nothing changes.
  void diskEntry(const std::optional<UIDiskEntry>& entry);
  // The capacity text: "500 GB" or "500 GB, 120 GB used" (`used` localised).
  static QString capacityText(int64_t diskSize, int64_t usedSize, const QString& used);
  // The icon of a disk.
  static const char* iconName(bool isExternal);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void layoutParts();

  vc::kit::ImageView* icon_;
  CanTruncatedTextView* name_;
  QLabel* capacity_;
  HoverButton* close_;
  double nameHeight_ = 22;
  SelectedDiskViewDelegate* delegate_ = nullptr;
  QString nameText_;
};
