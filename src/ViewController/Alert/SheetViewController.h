// SheetViewController: what every operation sheet shares. A sheet is a
// dialog shown window-modal on the window it asks about (SheetPresenter
// shows and dismisses it). It only shows texts, takes a click and reports it
// through its closure: it never closes itself; only the presenter's
// dismissal ends it. A sheet that has a close control of its own
// (setCloseControl) runs the control's action on a click of it and on
// Escape; without one, Escape and the platform's close do nothing. The close
// control lies above every other part of the sheet, so a part laid over its
// corner never takes its clicks.
//
// A sheet draws a hairline frame; its presenter places it and dims the
// window behind. The parts are built in code: an icon, a bold centred title, a centred
// word-wrapped description and a row of a secondary and a primary button.
// A sheet is 260 points wide and as high as its description plus a constant
// of the sheet (preferredContentSize fixes the dialog's size).
//
// Threads: main thread only.
#pragma once

#include <QDialog>
#include <QImage>
#include <QPointer>

#include <functional>

class QLabel;
class QHBoxLayout;
class QVariantAnimation;
class QVBoxLayout;
class BorderButton;
class HighLightButton;
class NotScrollTextView;
#include "View/SystemControlButton.h"

class SheetViewController : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kWidth = 260;
  static constexpr int kMargin = 20;
  static constexpr int kIconSide = 48;
  static constexpr int kTitleHeight = 18;
  static constexpr int kButtonHeight = 32;
  static constexpr int kButtonGap = 10;
  static constexpr int kShakeOffset = 10;
  static constexpr int kShakeMs = 500;
  static constexpr char kFrameHex[] = "#C5CAD0";

  explicit SheetViewController(QWidget* parent = nullptr);
  ~SheetViewController() override;

  QSize preferredContentSize() const { return preferred_; }
  void setPreferredContentSize(QSize size);

  // Moves the sheet 10 points left, right, left, right and back where it was,
  // in `durationMs` (0.5 s unless given) at an even pace. A sheet that is not
  // shown does not move.
  void shakeWindow(int durationMs = kShakeMs);
  bool isShaking() const;

  bool isDismissed() const { return dismissed_; }

  // The sheet's close control and what it does (a click or Escape).
  void setCloseControl(SystemControlButton* control, std::function<void()> close);
  SystemControlButton* closeControl() const { return closeControl_; }

  // The height `text` takes wrapped at `width` in `font`, laid out as the
  // description views lay it out (whole points, rounded up).
  static int calculateTextViewHeight(const QString& text, const QFont& font, int width);

 signals:
  // The presenter has dismissed the sheet; it is about to go.
  void sheetDismissed();

 protected:
  // Escape: the close control's action, when the sheet has one.
  void reject() override;
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

  // Builders of the shared parts, added to `layout` in the order called.
  QLabel* addIcon(QVBoxLayout* layout);
  QLabel* addTitle(QVBoxLayout* layout);
  NotScrollTextView* addDescription(QVBoxLayout* layout);
  // The button row: secondary on the left, primary on the right.
  QHBoxLayout* addButtonRow(QVBoxLayout* layout, BorderButton* secondary, HighLightButton* primary);
  static void setIcon(QLabel* icon, const QImage& image);
  static void setDescription(NotScrollTextView* view, const QString& text);
  // The kit's button styles, titles in `font`.
  static void stylePrimary(HighLightButton* button, const QFont& font, const QString& title, bool enabled);
  static void styleSecondary(BorderButton* button, const QFont& font, const QString& title);
  // The width descriptions are laid out in.
  static int contentWidth(int sheetWidth = kWidth) { return sheetWidth - 2 * kMargin; }

 private:
  friend class SheetPresenter;
  void dismissByPresenter();
  void runCloseAction();

  QSize preferred_{kWidth, 186};
  QPointer<SystemControlButton> closeControl_;
  std::function<void()> closeAction_;
  QPointer<QVariantAnimation> shake_;
  bool dismissed_ = false;
};
