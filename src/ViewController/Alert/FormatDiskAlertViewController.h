// FormatDiskAlertViewController: names the volume an erase will make and
// picks its file system from a drop-down list that opens upwards from the
// file-system field. Continue is enabled while the name, stripped at both
// ends, is not empty. Every click of Cancel or Continue reports (button,
// stripped name, index of the chosen file system); every choice in the list
// reports at once whether that file system is encrypted.
//
// Threads: main thread only.
#pragma once

#include <QImage>
#include <QString>

#include <functional>
#include <vector>

#include "LogicalLayer/UIFileSystemInfo.h"
#include "View/ContentListView.h"
#include "ViewController/Alert/SheetViewController.h"

class QToolButton;
class RenameTextField;

struct FormatDiskAlertParameter {
  QImage image;
  QString title;
  QString descContent;
  QString cancelButtonTitle;
  QString continueButtonTitle;
  QString nameValuePlaceholder;
  QString fileSystemDefaultValue;
  std::vector<UIFileSystemInfo> fileSystemInfoArray;
};

class FormatDiskAlertViewController : public SheetViewController, public ContentListViewDelegate {
  Q_OBJECT
 public:
  enum class ButtonType { cancel = 0, continue_ = 1 };
  using Callback = std::function<void(ButtonType, const QString& name, int index)>;
  using ListCallback = std::function<void(bool encrypted)>;
  static constexpr int kSheetWidth = 640;
  static constexpr int kSheetHeight = 336;
  static constexpr int kVisibleRows = 4;

  explicit FormatDiskAlertViewController(QWidget* parent = nullptr);

  void configure(const FormatDiskAlertParameter& parameter, Callback callback, ListCallback listCallback);
  void buttonClicked(QObject* sender);
  void fileSystemButtonClicked();
  void clickedListViewIndex(ContentListView* list, int index) override;

  QLabel* windowTitleLabel() const { return windowTitle_; }
  QLabel* titleLabel() const { return title_; }
  QLabel* descLabel() const { return desc_; }
  RenameTextField* nameValueTextField() const { return name_; }
  QLabel* fileSystemValueTextField() const { return fsValue_; }
  QWidget* fileSystemTextFieldBgView() const { return fsBg_; }
  QToolButton* fileSystemButton() const { return fsButton_; }
  ContentListView* fileSystemListView() const { return list_; }
  BorderButton* cancellButton() const { return cancel_; }
  HighLightButton* continueButton() const { return continue_; }
  int selectedFormatIndex() const { return selected_; }
  bool isFileSystemListViewVisible() const { return listVisible_; }
  // The list's height for `rows` file systems.
  static int listHeight(int rows);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void openList();
  void closeList();
  QWidget* plate(QWidget* content, QRect frame);
  static QString visibleName(const UIFileSystemInfo& info);

  Callback buttonActionCallback_;
  ListCallback listViewClickedCallback_;
  std::vector<UIFileSystemInfo> fileSystems_;
  int selected_ = 0;
  bool listVisible_ = false;
  QLabel* icon_;
  QLabel* windowTitle_;
  QLabel* title_;
  QLabel* desc_;
  RenameTextField* name_;
  QWidget* fsBg_;
  QLabel* fsValue_;
  QToolButton* fsButton_;
  ContentListView* list_;
  BorderButton* cancel_;
  HighLightButton* continue_;
};
