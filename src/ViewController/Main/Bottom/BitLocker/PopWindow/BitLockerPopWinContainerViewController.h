// BitLockerPopWinContainerViewController: the BitLocker credential pop-up, a
// sheet over the main window that asks for the password or the recovery key
// of the current BitLocker request (the manager's currentVolumeData) to
// unlock and mount the volume (bIsUnLock true or unset) or to turn
// BitLocker off (false). It holds its pages - the password page, the
// recovery-key page and the key finder - and shows one at a time; a page
// asks for another by posting "bitLockerWindowJumpVC" with "fromIndex" and
// "toIndex" as BitLockerPopWindowStepType cases (heard only while the
// pop-up is up). Between the first two pages, going to a later page slides
// left, back slides right; the key finder comes and goes without a slide,
// and the pop-up grows to its size (920 x 571) while it shows.
//
// Running marks: making the pop-up sets "isTasking" with "taskingName"
// "BitLocker Turn Off" (for either purpose); endTask() clears them, and the
// pages call it when they close the pop-up without handing over (close,
// cancel, a volume that has gone). dismissVC() takes the sheet down, empties
// every credential field and what the key finder found, and posts
// "diskChanged" once, 0.2 s later.
//
// Threads: main thread only; each page runs its check on a worker.
#pragma once

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Shared/SharedEnums.h"
#include "LogicalLayer/UIDiskEntry.h"
#include "Kit/Animation.h"
#include "Platform/NotificationCenter.h"
#include "ViewController/Alert/SheetViewController.h"
#include "ViewController/Main/Bottom/BitLocker/PopWindow/BitLockerCredentialPage.h"

class BitLockerKeyFinderViewController;
class BitLockerKeyFinderWebView;
class Defaults;
class EntranceBitLockerManager;
class SheetPresenter;
namespace vc::kit {
class Scheduler;
}

struct BitLockerPopupServices {
  std::shared_ptr<EntranceBitLockerManager> manager;
  vc::NotificationCenter* center = nullptr;
  Defaults* defaults = nullptr;
  SheetPresenter* presenter = nullptr;
  vc::kit::Scheduler* scheduler = nullptr;  // empty: Scheduler::shared()
  // Runs a credential check off the main thread; empty: the global queue.
  std::function<void(std::function<void()>)> background;
  // Opens a web address; empty: the default browser.
  std::function<void(const QString&)> openUrl;
  // The disks as the sidebar has them (the key finder's volumes and search
  // roots); empty: none.
  std::function<std::vector<UIDiskEntry>()> disks;
  // Makes the key finder's online panel; empty: the web engine's.
  std::function<BitLockerKeyFinderWebView*(QWidget* parent)> makeWebView;
};

class BitLockerPopWinContainerViewController : public SheetViewController {
  Q_OBJECT
 public:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 386;
  static constexpr int kKeyFinderWidth = 920;
  static constexpr int kKeyFinderHeight = 571;
  static constexpr vc::kit::Ms kSlideDuration{250};
  static constexpr vc::kit::Ms kDiskChangedDelay{200};

  // Fills the pop-up with a fresh set of pages on the password page.
  explicit BitLockerPopWinContainerViewController(BitLockerPopupServices services, std::optional<bool> isUnlock,
                                                  QWidget* parent = nullptr);
  ~BitLockerPopWinContainerViewController() override;

  std::optional<bool> bIsUnLock;
  bool isUnlock() const { return bIsUnLock.value_or(true); }

  const BitLockerPopupServices& services() const { return services_; }
  vc::kit::Scheduler& scheduler() const;

  BitLockerPasswordViewController* passView() const { return passView_; }
  BitLockerRecoveryKeyViewController* recoveryView() const { return recoveryView_; }
  BitLockerKeyFinderViewController* keyFinderView() const;
  // The credential page on show; null while the key finder shows.
  BitLockerCredentialPage* currentPage() const;
  int currentViewControllerIndex() const { return currentViewControllerIndex_; }

  void transitionViewController(int fromIndex, int toIndex);
  void startTask();
  void endTask();
  void dismissVC();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void addChildViewController();
  void jumpViewController(const vc::Notification& notification);
  void updateConstraintConstant(QSize size, int toIndex);

  BitLockerPopupServices services_;
  std::vector<QPointer<QWidget>> pages_;
  QPointer<BitLockerPasswordViewController> passView_;
  QPointer<BitLockerRecoveryKeyViewController> recoveryView_;
  QPointer<BitLockerKeyFinderViewController> keyFinderView_;
  int currentViewControllerIndex_ = 0;
  std::unique_ptr<vc::kit::Animation> slide_;
  vc::ObserverToken jumpObserver_;
  bool observing_ = false;
};
