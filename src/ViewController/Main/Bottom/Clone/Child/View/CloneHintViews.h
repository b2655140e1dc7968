// The inline hints of the clone set-up screen. None decides anything: each
// styles its own text and its owner sets the text, shows, hides and places
// it.
// - OSCloneTipsView: the blue note shown for a system clone.
// - DiskNotEnoughView: the red reason under a disk slot whose disk was
//   refused, in SF Pro Text 12, "#F81E39", wrapped at words, left aligned.
// - SectorBySectorTipsView: a note with a close button that tells its
//   delegate (nothing in the clone screens places it yet).
//
// Threads: main thread only.
#pragma once

#include "Kit/View.h"

class HoverButton;
class NotScrollTextView;
class QLabel;
namespace vc::kit {
class ImageView;
}

class OSCloneTipsView : public vc::kit::View {
  Q_OBJECT
 public:
  static constexpr const char* kBackgroundHex = "#E9F5FF";
  explicit OSCloneTipsView(QWidget* parent = nullptr);
  vc::kit::ImageView* iconImageView() const { return icon_; }
  QLabel* contentLabel() const { return content_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  vc::kit::ImageView* icon_;
  QLabel* content_;
};

class DiskNotEnoughView : public vc::kit::View {
  Q_OBJECT
 public:
  static constexpr const char* kTextHex = "#F81E39";
  static constexpr int kFontSize = 12;
  static constexpr int kIconSide = 14;
  explicit DiskNotEnoughView(QWidget* parent = nullptr);
  vc::kit::ImageView* iconImageView() const { return icon_; }
  NotScrollTextView* titleTextView() const { return title_; }
  // The width the text wraps at inside a warning `width` wide.
  static int textWidth(int width) { return width - kIconSide - 6; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  vc::kit::ImageView* icon_;
  NotScrollTextView* title_;
};

class SectorBySectorTipsViewDelegate {
 public:
  virtual ~SectorBySectorTipsViewDelegate() = default;
  virtual void closeSectorBySectorTipsView() = 0;
};

class SectorBySectorTipsView : public vc::kit::View {
  Q_OBJECT
 public:
  explicit SectorBySectorTipsView(QWidget* parent = nullptr);
  QLabel* contentLabel() const { return content_; }
  HoverButton* closeButton() const { return close_; }
  SectorBySectorTipsViewDelegate* delegate() const { return delegate_; }
  void setDelegate(SectorBySectorTipsViewDelegate* delegate) { delegate_ = delegate; }
  void closeButtonClicked();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QLabel* content_;
  HoverButton* close_;
  SectorBySectorTipsViewDelegate* delegate_ = nullptr;
};
