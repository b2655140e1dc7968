// DiskWiperSelectDiskViewController: the wiper's first step, the choice of
// what to wipe: whole disks, or (second segment) the volumes of the disks.
// The disk of the running system, its volumes and the disks a task holds
// busy are not offered. Select posts the jump to the method step, then
// "diskWiperSendTarget" with the WipeChoice.
//
// The list is read from the sidebar's fetcher when the screen loads, each
// time it is shown and on "diskChanged" while it is shown (which may come
// on any thread: only the main thread replaces the rows).
//
// Threads: main thread only, apart from the observer above.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "Shared/SharedEnums.h"
#include "Kit/MainThreadGate.h"
#include "LogicalLayer/UIDiskEntry.h"
#include "ViewController/Main/Bottom/Clone/Child/VC/CloneStepViewController.h"
#include "ViewController/Main/Bottom/DiskWiper/Child/VC/DiskWiperStepHeader.h"
#include "ViewController/Main/Bottom/DiskWiper/Child/View/DiskWiperTableRowView.h"

class NoAvaialbleDiskView;
class QVBoxLayout;
class QxzSegmentedControl;
namespace vc::kit {
class ScrollView;
}

class DiskWiperSelectDiskViewController : public CloneStepViewController, public DiskWiperTableRowViewDelegate {
  Q_OBJECT
 public:
  explicit DiskWiperSelectDiskViewController(const CloneScreenEnvironment& env = {}, QWidget* parent = nullptr);
  ~DiskWiperSelectDiskViewController() override;

  DiskWiperType diskWiperType() const { return diskWiperType_; }
  const std::vector<UIDiskEntry>& diskEntries() const { return diskEntries_; }
  const std::vector<UIVolumeEntry>& volumeEntries() const { return volumeEntries_; }
  QxzSegmentedControl* segmentedControl() const { return segmentedControl_; }
  NoAvaialbleDiskView* noAvaialbleDiskView() const { return noDisk_; }
  const DiskWiperStepHeader& header() const { return header_; }
  std::vector<DiskWiperTableRowView*> rows() const;

  void viewWillAppear() override;
  void getLatestAllDisk();
  void segmentedControlChanged();
  void isShowNoUsbDeviceTipsView(bool show);
  void clickedSelectDiskButton(DiskWiperTableRowView* row) override;

  // What the wiper offers of a disk list: no running system, no busy disk.
  static std::vector<UIDiskEntry> wipeableDisks(const std::vector<UIDiskEntry>& all,
                                                const std::function<bool(const std::string&)>& isBusy);
  static std::vector<UIVolumeEntry> getVolumeEntriesFromDiskEntries(const std::vector<UIDiskEntry>& disks);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void showLists(std::vector<UIDiskEntry> disks);
  void reloadRows();

  std::shared_ptr<vc::kit::MainThreadGate<DiskWiperSelectDiskViewController>> gate_;
  DiskWiperStepHeader header_;
  DiskWiperType diskWiperType_ = DiskWiperType::wholeDisk;
  std::vector<UIDiskEntry> diskEntries_;
  std::vector<UIVolumeEntry> volumeEntries_;
  QxzSegmentedControl* segmentedControl_;
  QWidget* tableViewContainerView_;
  vc::kit::ScrollView* tableView_;
  QWidget* rowsView_;
  QVBoxLayout* rowsLayout_;
  NoAvaialbleDiskView* noDisk_;
};
