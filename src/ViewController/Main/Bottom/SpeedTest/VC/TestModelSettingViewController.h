// TestModelSettingViewController: the content of the test-mode settings
// window - for each of the four steps of a speed test (1 sequential read,
// 2 random read, 3 sequential write, 4 random write) a panel with its queue
// size and worker-thread count, each picked from a drop-down list, and the
// buttons "Default options", "NVMe SSD" (presets for all eight values) and
// "OK". A value is written to its user-defaults key the moment it is
// chosen; the speed-test page reads the keys when it starts a test. Each
// showing reloads the values from user defaults.
//
// TestModelSettingWindowController: its window - modeless, at the normal
// level, with only a close button, movable by its background.
//
// Threads: main thread only.
#pragma once

#include <QLabel>
#include <QPushButton>

#include <array>

#include "Shared/DefaultsKeys.h"
#include "Platform/NotificationCenter.h"
#include "View/ContentListView.h"
#include "ViewController/Dialogs/ContentViewController.h"
#include "ViewController/Dialogs/DialogWindowController.h"

class BorderButton;
class Defaults;
class HighLightButton;

class TestModelSettingViewController : public ContentViewController, public ContentListViewDelegate {
  Q_OBJECT
 public:
  // Slots 0-3: the queue sizes of steps 1-4; 4-7: their worker threads.
  static constexpr int kSlots = 8;
  static constexpr int kWidth = 880;
  static constexpr int kHeight = 373;
  static constexpr int kMargin = 24;
  static constexpr int kPanelTop = 48;
  static constexpr int kPanelGap = 12;
  static constexpr int kPanelHeight = 196;
  static constexpr int kBoxHeight = 36;
  static constexpr int kButtonHeight = 32;
  static constexpr int kSsdWidth = 120;
  static constexpr int kOkWidth = 100;

  TestModelSettingViewController(Defaults& defaults, vc::NotificationCenter& center, QWidget* parent = nullptr);
  ~TestModelSettingViewController() override;

  QString text(const char* english) const;
  void changeTextDisplay() override;
  void selectButtonClicked(QObject* sender);
  void buttonClicked(QObject* sender);
  void clickedListViewIndex(ContentListView* list, int index) override;

  // The choices of a slot: the six queue sizes or the twelve thread counts.
  static const QStringList& choices(int slot);
  // The width of the "Default options" button for a title `titleWidth` wide.
  static int defaultOptionsWidth(double titleWidth);

  QLabel* titleLabel() const { return titleLabel_; }
  QWidget* containerView(int step) const { return containers_[size_t(step - 1)]; }
  QLabel* stepLabel(int step) const { return stepLabels_[size_t(step - 1)]; }
  QLabel* captionLabel(int slot) const { return captions_[size_t(slot)]; }
  QLabel* valueLabel(int slot) const { return valueLabels_[size_t(slot)]; }
  QWidget* bgView(int slot) const { return boxes_[size_t(slot)]; }
  QPushButton* selectButton(int slot) const { return selectButtons_[size_t(slot)]; }
  ContentListView* listView(int slot) const { return lists_[size_t(slot)]; }
  bool isListViewVisible(int slot) const { return listOpen_[size_t(slot)]; }
  BorderButton* defaultOptionsButton() const { return defaultOptionsButton_; }
  BorderButton* ssdButton() const { return ssdButton_; }
  HighLightButton* okButton() const { return okButton_; }

 protected:
  void viewWillAppear() override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void buildViews();
  void setupUI();
  void setupBottomButtons();
  void configureListView(int slot);
  void removeListView(int slot);
  void applyPreset(int32_t queueSize, const char* type);
  void sendInfo();
  static const DefaultsKey<int32_t>& key(int slot);

  Defaults& defaults_;
  vc::NotificationCenter& center_;
  vc::ObserverToken languageToken_;
  QLabel* titleLabel_ = nullptr;
  std::array<QWidget*, 4> containers_{};
  std::array<QLabel*, 4> stepLabels_{};
  std::array<QLabel*, kSlots> captions_{};
  std::array<QLabel*, kSlots> valueLabels_{};
  std::array<QWidget*, kSlots> boxes_{};
  std::array<QPushButton*, kSlots> selectButtons_{};
  std::array<ContentListView*, kSlots> lists_{};
  std::array<bool, kSlots> listOpen_{};
  BorderButton* defaultOptionsButton_ = nullptr;
  BorderButton* ssdButton_ = nullptr;
  HighLightButton* okButton_ = nullptr;
};

class TestModelSettingWindowController : public DialogWindowController {
  Q_OBJECT
 public:
  explicit TestModelSettingWindowController(TestModelSettingViewController* content);
  TestModelSettingViewController* settings() const { return contentAs<TestModelSettingViewController>(); }
};
