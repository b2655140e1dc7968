// EntranceBitLockerRow: the BitLocker rows of a volume's function entrance.
//
// The row of feature 7 says whether the BitLocker volume is locked or
// unlocked (served by the NTFS write service: mount status 13) and offers
// "Unlock" or "Lock". Unlock first checks whether the volume opens without
// a credential: then it mounts it at once, else it asks in the credential
// pop-up. Lock unmounts it from the service. While a mount or unmount runs
// the row is busy: a panel covers its button, the sidebar is masked, the
// application is marked busy ("isTasking", "taskingName" "Unlock"), the
// device monitor is paused and system sleep held off.
//
// The row's small unlock button opens the tip strip; its "Turn It Off"
// starts turning BitLocker off (the container's turn-off screens, or the
// pop-up for a credential first). A click elsewhere on the page, or the
// window losing focus, takes the strip down (the page calls
// pageMouseDown / windowDidResignKey).
//
// The row of feature 6 (which the device model never lists) only asks the
// container to drop its step screens.
//
// Sheets go through the sheet presenter on the page's presenting view:
// with none, nothing is shown and "isAlertShowing" is left alone.
//
// Threads: main thread. The credential-free check runs on a worker and the
// unmount's answer arrives on the task's thread; both move to the main
// thread, and nothing arrives once this object has gone.
#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>

#include <functional>
#include <memory>
#include <vector>

#include "Platform/NotificationCenter.h"
#include "ViewController/Alert/SheetViewController.h"
#include "ViewController/Main/Top/Child/DiskFunctionEntrance/EntranceBitLockerManager.h"
#include "ViewController/Main/Top/Child/DiskFunctionEntrance/EntranceFeatureHost.h"
#include "ViewController/Main/Top/Child/DiskFunctionEntrance/EntranceNtfsWritePrompts.h"
#include "ViewController/Main/Top/View/UnlockBitLockerTipsView.h"

class EntranceNtfsWriteRow;
#include "View/FunctionEntranceRowView.h"
#include "View/TaskStopAnimationView.h"

class EntranceBitLockerRow : public QObject, public UnlockBitLockerTipsViewDelegate {
  Q_OBJECT
 public:
  static constexpr int kPopupWidth = 640;
  static constexpr int kPopupHeight = 386;
  static constexpr int kTipsGap = 6;             // below the unlock button
  static constexpr int kTipsRightOverhang = 40;  // beyond its right edge

  // `ntfsRow` (may be null): the page's NTFS write row; the tip strip is not
  // shown while that row is busy.
  EntranceBitLockerRow(EntranceFeatureHost& host, EntranceServices services,
                       std::shared_ptr<EntranceBitLockerManager> manager,
                       EntranceNtfsWriteRow* ntfsRow = nullptr, QObject* parent = nullptr);
  ~EntranceBitLockerRow() override;

  FunctionEntranceRowView* getDiskTurnOffEntranceRowView();
  FunctionEntranceRowView* getDiskUnlockEntranceRowView();
  FunctionEntranceRowView* diskTurnOffEntranceRowView() const { return turnOffRow_; }
  FunctionEntranceRowView* diskUnlockEntranceRowView() const { return unlockRow_; }
  // Drives `turnOff` and `unlock` (a page's own rows; either may be null)
  // in place of the rows made here.
  void useRowViews(FunctionEntranceRowView* turnOff, FunctionEntranceRowView* unlock);
  void setButtonTitleFromVluomeState();
  bool isUnlocked() const;
  // The credential-free check of an unlock or turn-off, or the look-up
  // before a lock, is running.
  bool isProbing() const { return probing_; }

  void bitlockerUnlock();
  void bitlockerLock();
  void startNTFSUnlockConvertAnimation();
  void stopNTFSUnlockConvertAnimation(bool bDiskChanged);
  void recvBitlockerUnlockResultNotification(const vc::Notification& notification);

  // The page's view shown / hidden: the mount observers are registered
  // only in between.
  void viewDidAppear();
  void viewDidDisappear();

  // The tip strip.
  void addUnlockBitLockerTipsView();
  void hideUnlockBitLockerTipsView();
  void turnItOffButtonClick() override;
  void removeUnlockBitLockerTipsView();
  void pageMouseDown(const QPoint& pagePoint);
  void windowDidResignKey() { removeUnlockBitLockerTipsView(); }
  UnlockBitLockerTipsView* unlockBitLockerTipsView() const { return tips_; }

  NTFSConvertAnimationView* ntfsConvertAnimationView() const { return overlay_; }
  EntranceNtfsWritePrompts& prompts() { return prompts_; }
  // The pop-up last presented, while it is up.
  SheetViewController* credentialPopup() const { return popup_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Volume {
    std::string path;        // "/dev/" + identifier, or ""
    std::string identifier;  // or ""
    std::string mountPoint;  // or ""
  };
  Volume volumeOf() const;
  std::shared_ptr<EntranceBitLockerRequest> newRequest(const Volume& v, std::optional<UIDiskEntry> disk) const;
  void prepareAndProbe(const std::shared_ptr<EntranceBitLockerRequest>& request, std::function<void()> then);
  void presentPopup(bool isUnlock);
  void startLock(const Volume& v, const std::optional<UIDiskEntry>& disk);
  void actionClicked();
  void unlockButtonClicked();
  void postAddNewVC(const char* type);

  EntranceFeatureHost& host_;
  EntranceServices services_;
  std::shared_ptr<EntranceBitLockerManager> manager_;
  bool probing_ = false;  // a check runs; the row's actions wait for it
  QPointer<EntranceNtfsWriteRow> ntfsRow_;
  EntranceNtfsWritePrompts prompts_;
  QPointer<FunctionEntranceRowView> turnOffRow_;
  QPointer<FunctionEntranceRowView> unlockRow_;
  QPointer<NTFSConvertAnimationView> overlay_;
  QPointer<UnlockBitLockerTipsView> tips_;
  QPointer<SheetViewController> popup_;
  std::vector<vc::ObserverToken> observers_;
  EntranceMainHop hop_{this};
};
