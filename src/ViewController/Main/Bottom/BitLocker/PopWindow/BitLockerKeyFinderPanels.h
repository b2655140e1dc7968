// The panels of the key finder page's result area, one shown at a time:
//   BitLockerKeyFinderReadyView        "Click “Find” button to start Find"
//   BitLockerKeyFinderFindingView      while the local search runs
//   BitLockerKeyFinderFindSuccessView  the file found, as a link that opens
//                                      its folder (a key file) or the file
//                                      itself (a text)
//   BitLockerKeyFinderFailedView       no recovery key was found
//   BitLockerKeyFinderWebSuccessView   the key read from the online page,
//                                      with a copy button
//   BitLockerKeyFinderTipsView         the bubble a copy shows for 5 s
//                                      before it fades out over 5 s
// Each is a rounded "#F3F8FA" panel with one 13-point line of text; the
// texts are fixed when the panel is made.
//
// Threads: main thread only; opening a file runs on a worker.
#pragma once

#include <QPointer>

#include <memory>

#include "Kit/Animation.h"
#include "Kit/Scheduler.h"
#include "Kit/View.h"

class BitLockerUnderlinedButton;
class HoverButton;
class QLabel;

// A panel with its one label.
class BitLockerKeyFinderPanel : public vc::kit::View {
  Q_OBJECT
 public:
  QLabel* label() const { return label_; }

 protected:
  BitLockerKeyFinderPanel(const char* english, QWidget* parent);
  void resizeEvent(QResizeEvent* event) override;
  // Where the label goes in the panel's bounds.
  virtual QRect labelFrame() const;

 private:
  QLabel* label_;
};

class BitLockerKeyFinderReadyView : public BitLockerKeyFinderPanel {
  Q_OBJECT
 public:
  explicit BitLockerKeyFinderReadyView(QWidget* parent = nullptr);
};

class BitLockerKeyFinderFindingView : public BitLockerKeyFinderPanel {
  Q_OBJECT
 public:
  explicit BitLockerKeyFinderFindingView(QWidget* parent = nullptr);
};

class BitLockerKeyFinderFailedView : public BitLockerKeyFinderPanel {
  Q_OBJECT
 public:
  explicit BitLockerKeyFinderFailedView(QWidget* parent = nullptr);
  // A second line saying why the online page could not be used.
  void setReason(const QString& reason);
};

class BitLockerKeyFinderFindSuccessView : public BitLockerKeyFinderPanel {
  Q_OBJECT
 public:
  explicit BitLockerKeyFinderFindSuccessView(QWidget* parent = nullptr);
  BitLockerUnderlinedButton* recoveryFilePathButton() const { return pathButton_; }
  // Shows `path` (a full path of this machine) as the link, the way the
  // Mac sees it.
  void setPath(const QString& path);
  const QString& path() const { return path_; }
  // The link's action: a key file's folder, or a text file itself, opened
  // in the desktop's file viewer or editor.
  void openRecoveryFilePath();

 protected:
  QRect labelFrame() const override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  BitLockerUnderlinedButton* pathButton_;
  QString path_;  // as given: what the link opens
};

class BitLockerKeyFinderTipsView : public vc::kit::View {
  Q_OBJECT
 public:
  static constexpr int kHeight = 24;
  static constexpr int kPadding = 32;  // added to the text's width
  explicit BitLockerKeyFinderTipsView(QWidget* parent = nullptr);
  QLabel* label() const { return label_; }

 private:
  QLabel* label_;
};

class BitLockerKeyFinderWebSuccessView : public BitLockerKeyFinderPanel {
  Q_OBJECT
 public:
  static constexpr vc::kit::Ms kTipsShown{5000};
  static constexpr vc::kit::Ms kTipsFade{5000};

  explicit BitLockerKeyFinderWebSuccessView(QWidget* parent = nullptr, vc::kit::Scheduler* scheduler = nullptr);
  BitLockerUnderlinedButton* recoveryKeyButton() const { return keyButton_; }
  HoverButton* copyButton() const { return copyButton_; }
  void setRecoveryKey(const QString& recoveryKey);
  // Puts the key shown on the clipboard and shows a bubble that says so.
  void copyRecoveryKey();

 protected:
  QRect labelFrame() const override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void setUI();
  vc::kit::Scheduler& scheduler() const;

  vc::kit::Scheduler* scheduler_;
  BitLockerUnderlinedButton* keyButton_;
  HoverButton* copyButton_;
  int keyWidth_ = 100;
  std::vector<std::unique_ptr<vc::kit::Animation>> fades_;
};
