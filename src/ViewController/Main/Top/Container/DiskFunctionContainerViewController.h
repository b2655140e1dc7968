// DiskFunctionContainerViewController: the right-hand side of the main
// window for the disk or volume selected in the sidebar, made anew for every
// selection. Its first child is always the function entrance page, shown
// first. Two multi-step features run inside it: the FAT-to-exFAT conversion
// and the BitLocker turn-off. When the page asks for one of them
// ("diskFunctionEntranceAddNewVC") the container keeps only the page and
// adds that feature's step screens after it, so a step's raw value is its
// screen's index; a step move ("fat2ExFatAskDiskFunctionContainerPushVC",
// "bitLockerFunctionContainerPushVC") slides from one child to another -
// forward slides left, back slides right. Half a second after a move that
// ends a flow (back to the page) the container clears "isTasking" and
// "taskingName" and posts "diskChanged" and "sideBarRemoveMaskView".
//
// The three conversion screens come from the storyboard "DiskFunction" by
// their class names, once, with the container, and are added again at every
// request; a storyboard without them adds none, and the conversion's moves,
// which then point past the child list, change nothing. The turn-off is one
// child, the turn-off wizard (BitLockerContainerViewController, made anew at
// every request), which holds its four steps: a move from or to the
// entrance page slides between the page and the wizard, a move between two
// steps is handed to the wizard. The steps work on the container's
// BitLocker side, the one its page's BitLocker rows use (environment's, or
// one over the task module), so they share its current request.
//
// Threads: main thread only; the notifications are posted there.
#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

#include "Shared/SharedEnums.h"
#include "Kit/Animation.h"
#include "Kit/View.h"
#include "LogicalLayer/UIDiskEntry.h"
#include "Platform/NotificationCenter.h"
#include "ViewController/Main/Top/Container/DiskFunctionEnvironment.h"

class BitLockerContainerViewController;
class DiskFunctionEntranceViewController;
class EntranceBitLockerManager;
struct BitLockerStepServices;
struct Fat2ExFatStepServices;

class DiskFunctionContainerViewController : public vc::kit::View {
  Q_OBJECT
 public:
  static constexpr int kWidth = 940;
  static constexpr int kHeight = 720;
  static constexpr vc::kit::Ms kEndOfFlowDelay{500};
  static constexpr vc::kit::Ms kSlideDuration{250};
  static constexpr char kStoryboard[] = "DiskFunction";
  static constexpr size_t kBitLockerContainerIndex = 1;  // the turn-off wizard, after the page

  enum class Slide { none, left, right };

  DiskFunctionContainerViewController(std::shared_ptr<const UIDiskEntry> diskEntry, DiskType diskType,
                                      const DiskFunctionEnvironment& environment = {}, QWidget* parent = nullptr);
  DiskFunctionContainerViewController(std::shared_ptr<const UIVolumeEntry> volumeEntry, DiskType diskType,
                                      const DiskFunctionEnvironment& environment = {}, QWidget* parent = nullptr);
  ~DiskFunctionContainerViewController() override;

  DiskType diskType() const { return diskType_; }
  const std::shared_ptr<const UIDiskEntry>& diskEntry() const { return diskEntry_; }
  const std::shared_ptr<const UIVolumeEntry>& volumeEntry() const { return volumeEntry_; }
  DiskFunctionEntranceViewController* diskFunctionEntranceVC() const { return page_; }

  // The child list (child 0 is the page) and the one shown.
  std::vector<QWidget*> childViewControllers() const;
  int currentViewControllerIndex() const { return currentViewControllerIndex_; }
  QWidget* currentChild() const;
  // The turn-off wizard while the turn-off's request holds; null otherwise.
  BitLockerContainerViewController* bitLockerContainer() const;
  // The direction of the last transition that took place.
  Slide lastSlide() const { return lastSlide_; }

  void removeAllChildViewControllersExceptFirst();
  void addChildViewController(DiskFunctionEntranceType type);
  void diskFunctionEntranceAddNewVC(const vc::Notification& notification);
  void fat2ExFatAskDiskFunctionContainerPushVC(const vc::Notification& notification);
  void bitLockerFunctionContainerPushVC(const vc::Notification& notification);
  void transitionViewController(int fromIndex, int toIndex);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  DiskFunctionContainerViewController(DiskType diskType, const DiskFunctionEnvironment& environment,
                                      QWidget* parent);
  void viewDidLoad();
  QWidget* makeStepScreen(const char* className);
  void addFat2ExFatPushViewController();
  void addBitLockerViewController();
  // The end-of-flow check, `kEndOfFlowDelay` after a move.
  void scheduleEndOfFlowCheck(bool endsFlow);

  BitLockerStepServices bitLockerStepServices() const;
  Fat2ExFatStepServices fat2ExFatStepServices() const;

  DiskFunctionEnvironment env_;
  std::shared_ptr<EntranceBitLockerManager> bitLocker_;
  std::shared_ptr<const UIDiskEntry> diskEntry_;
  std::shared_ptr<const UIVolumeEntry> volumeEntry_;
  DiskType diskType_;
  int currentViewControllerIndex_ = 0;
  Slide lastSlide_ = Slide::none;
  DiskFunctionEntranceViewController* page_ = nullptr;
  // The conversion screens live as long as the container; null when the
  // storyboard has none.
  std::vector<QPointer<QWidget>> fat2ExFatScreens_;
  std::vector<QPointer<QWidget>> children_;
  std::unique_ptr<vc::kit::Animation> slide_;
  std::vector<vc::ObserverToken> observers_;
};
