// ShutDownViewController: the "Auto Shutdown" countdown after a finished
// long operation whose shut-down box was ticked. It counts down from 10,
// the number in blue, and shuts the Mac down at 0; "Shut down" does it at
// once, "Cancel" abandons it. Nothing is handed to it: it starts counting
// when it is made. Each opening makes a new one (ShutDownWindowController).
//
// The shutdown itself is ShutDownManager's (one second later, its failure
// reported); tests replace it with setShutdownRequest().
//
// Threads: main thread only.
#pragma once

#include <QLabel>

#include <functional>

#include "ViewController/Dialogs/ContentViewController.h"
#include "ViewController/ShutDown/ShutDownCountdown.h"

class BorderButton;
class HighLightButton;
class NotScrollTextView;
class QAbstractButton;

class ShutDownViewController : public ContentViewController {
  Q_OBJECT
 public:
  static constexpr int kWidth = 260;
  static constexpr int kHeightBesidesText = 186;
  static constexpr const char* kHighlightHex = "#057AFF";

  explicit ShutDownViewController(vc::kit::Scheduler& scheduler = vc::kit::Scheduler::shared(),
                                  QWidget* parent = nullptr);

  void changeTextDisplay() override;
  void buttonClicked(QAbstractButton* sender);
  void setShutdownRequest(std::function<void()> request) { shutdownRequest_ = std::move(request); }

  const ShutDownCountdown& countdown() const { return countdown_; }
  QString message() const;

  // Outlets.
  QLabel* titleLabel() const { return titleLabel_; }
  NotScrollTextView* contentTextView() const { return contentTextView_; }
  HighLightButton* shutDownButton() const { return shutDownButton_; }
  BorderButton* cancelButton() const { return cancelButton_; }
  int textViewHeight() const { return textViewHeight_; }

  // Colours `searchText`'s first occurrence in the view's text (nothing
  // when it does not occur).
  static void setHighlightedText(NotScrollTextView* textView, const QString& searchText, const QFont& normalFont,
                                 const QColor& normalColor, const QFont& highlightFont, const QColor& highlightColor);

 private:
  void showCount(int shown);
  void calculateTextViewHeight(const QString& text, const QFont& font);
  void ended(ShutDownCountdown::State how);
  void layoutControls();

  ShutDownCountdown countdown_;
  QString descStr_;
  std::function<void()> shutdownRequest_;
  QLabel* titleLabel_;
  NotScrollTextView* contentTextView_;
  HighLightButton* shutDownButton_;
  BorderButton* cancelButton_;
  int textViewHeight_ = 0;
};
