// ExtensionConflictViewController: shown before NTFS writing is turned on
// when programs hold the volume open. It lists them - name and exact
// program file - and offers "Cancel" and "Disable them and Continue". The
// dialog only reports the choice, through the opener's two callbacks; the
// opener ends the programs (ConflictAppEnding) only after the user chose to.
// Each opening makes a new dialog (ExtensionConflictWindowController).
//
// Threads: main thread only.
#pragma once

#include <QLabel>

#include <functional>
#include <memory>
#include <vector>

#include "Kit/ScrollView.h"
#include "LogicalLayer/NTFSModule/ConflicAppInfo.h"
#include "ViewController/Dialogs/ContentViewController.h"

class BorderButton;
class ExtensionConflictTableRowView;
class HighLightButton;
class SystemCloseButton;
class QAbstractButton;
class QVBoxLayout;

class ExtensionConflictViewController : public ContentViewController {
  Q_OBJECT
 public:
  using List = std::shared_ptr<std::vector<ConflicAppInfo>>;

  static constexpr int kWidth = 400;
  static constexpr int kHeight = 380;

  explicit ExtensionConflictViewController(QWidget* parent = nullptr);

  // The list is shared with the opener, not copied.
  void setClashObjArr(List clashObjArr);
  const List& clashObjArr() const { return clashObjArr_; }

  std::function<void()> disableButtonCallback;
  std::function<void()> cancelButtonCallback;

  void changeTextDisplay() override;
  void buttonClicked(QAbstractButton* sender);
  void selectRow(int row);
  int selectedRow() const { return selectedRow_; }

  SystemCloseButton* systemCloseButton() const { return systemCloseButton_; }
  QLabel* titleLabel() const { return titleLabel_; }
  QLabel* descLabel() const { return descLabel_; }
  vc::kit::ScrollView* tableView() const { return tableView_; }
  std::vector<ExtensionConflictTableRowView*> rows() const;
  BorderButton* cancelButton() const { return cancelButton_; }
  HighLightButton* disableButton() const { return disableButton_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void reloadData();
  void cancel();

  List clashObjArr_ = std::make_shared<std::vector<ConflicAppInfo>>();
  int selectedRow_ = -1;
  SystemCloseButton* systemCloseButton_;
  QLabel* titleLabel_;
  QLabel* descLabel_;
  vc::kit::ScrollView* tableView_;
  QWidget* rowsView_;
  QVBoxLayout* rowsLayout_;
  BorderButton* cancelButton_;
  HighLightButton* disableButton_;
};
