// SpaceAnalyzeErrorViewController: the screen a space-analysis window shows
// when its scan was refused, failed or was aborted: a failure icon (internal
// or external volume), "An error occurred while space analysis", the
// message for the error code ("Task interrupt", "Task clash" or "Unknown")
// and Close, which runs closeButtonOnClick.
//
// Threads: main thread only.
#pragma once

#include <QLabel>
#include <QWidget>

#include <cstdint>
#include <functional>

class HighLightButton;

class SpaceAnalyzeErrorViewController : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kContentWidth = 480;
  static constexpr int kIconSide = 120;

  explicit SpaceAnalyzeErrorViewController(QWidget* parent = nullptr);

  std::function<void()> closeButtonOnClick;

  void setErrorMessage(bool isExternal, int64_t errorCode);
  int64_t errorCode() const { return errorCode_; }
  QString iconName() const { return iconName_; }
  // The texts in the current language.
  void changeTextDisplay();
  void closeButtonClicked();

  QLabel* titleLabel() const { return titleLabel_; }
  QLabel* messageLabel() const { return messageLabel_; }
  HighLightButton* closeButton() const { return closeButton_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* containerView_;
  QLabel* iconImageView_;
  QLabel* titleLabel_;
  QLabel* messageLabel_;
  HighLightButton* closeButton_;
  int64_t errorCode_ = 0;
  QString iconName_;
};
