// SelectDiskViewController: the sheet through which the user fills one slot
// of the clone set-up screen. It lists the disks that may fill the slot -
// every disk for the source, only external disks for the destination, never
// the disk of the other slot (compared by identifier) - one row each. A
// click on a row or on its Select button picks the row's disk: "selectedDisk"
// followed by "closeSelectDiskVC". Its close control posts only
// "closeSelectDiskVC". It never closes itself: the clone screen dismisses it.
//
// With no disk to offer it shows "USB device not found" in its empty-state
// panel. While the other slot holds a disk it follows "diskChanged".
//
// Threads: main thread only. "diskChanged" may arrive on the device
// monitor's thread: the list is built there and handed to the main thread,
// which alone replaces the rows.
#pragma once

#include <QPointer>

#include <optional>
#include <vector>

#include "Shared/SharedEnums.h"
#include "LogicalLayer/UIDiskEntry.h"
#include "Platform/NotificationCenter.h"
#include "ViewController/Alert/SheetViewController.h"
#include "ViewController/Main/Bottom/Clone/Container/CloneScreenEnvironment.h"
#include "ViewController/Main/Bottom/Clone/SelectDisk/View/SelectDiskTableRowView.h"

class NoAvaialbleDiskView;
class QLabel;
class QVBoxLayout;
class SystemCloseButton;
namespace vc::kit {
class ScrollView;
}

class SelectDiskViewController : public SheetViewController, public SelectDiskTableRowViewDelegate {
  Q_OBJECT
 public:
  static constexpr int kWidth = 600;
  static constexpr int kHeight = 460;
  static constexpr int kPanelBelowCentre = 10;

  SelectDiskViewController(ClickSource clickSource, std::optional<UIDiskEntry> shouldfilterDiskEntry,
                           const CloneScreenEnvironment& env = {}, QWidget* parent = nullptr);
  ~SelectDiskViewController() override;

  const std::vector<UIDiskEntry>& diskEntries() const { return diskEntries_; }
  NoAvaialbleDiskView* noAvaialbleDiskView() const { return noDisk_; }
  bool isNoUsbDeviceTipsViewAdded() const { return isNoUsbDeviceTipsViewAdded_; }
  QLabel* titleLabel() const { return titleLabel_; }
  QLabel* sectionHeaderLabel() const { return sectionHeaderLabel_; }
  SystemCloseButton* systemCloseButton() const { return systemCloseButton_; }
  ClickSource clickSource() const { return clickSource_; }
  const std::optional<UIDiskEntry>& shouldfilterDiskEntry() const { return shouldfilterDiskEntry_; }
  std::vector<SelectDiskTableRowView*> rows() const;

  void changeTextDisplay();
  void languageChanged();
  void isShowNoUsbDeviceTipsView(bool show);
  void diskChanged();
  void getLatestDiskData();
  void dismissVC();
  void clickedSelectDiskButton(SelectDiskTableRowView* row) override;
  // A click on a row selects it, and a selection picks its disk.
  void clickedRowView(SelectDiskTableRowView* row) override;
  void tableViewSelectionDidChange(int selectedRow);
  // The disks of `all` this picker offers, in their order.
  static std::vector<UIDiskEntry> filtered(std::vector<UIDiskEntry> all, ClickSource source,
                                           const std::optional<UIDiskEntry>& leaveOut);

 private:
  void showList(std::vector<UIDiskEntry> list);
  void pick(size_t row);

  CloneScreenEnvironment env_;
  ClickSource clickSource_;
  std::optional<UIDiskEntry> shouldfilterDiskEntry_;
  std::vector<UIDiskEntry> diskEntries_;
  NoAvaialbleDiskView* noDisk_;
  bool isNoUsbDeviceTipsViewAdded_ = false;
  SystemCloseButton* systemCloseButton_;
  QLabel* titleLabel_;
  QLabel* sectionHeaderLabel_;
  vc::kit::ScrollView* tableView_;
  QWidget* rowsView_;
  QVBoxLayout* rowsLayout_;
  std::vector<vc::ObserverToken> observers_;
};
