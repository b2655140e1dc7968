// The screens of the BitLocker turn-off, shown one after the other by the
// function entrance's container in place of its entrance page (its storyboard
// "DiskFunction" makes them by class name):
//
//   BitLockerConfirmViewController   the warning; "Yes" goes on, "No" back
//   BitLockerTurnOffViewController   decrypts the current request's volume
//                                    in place with live progress, the device
//                                    monitor paused
//   BitLockerSuccessViewController   the volume is decrypted (and the shutdown
//                                    countdown opens 2 s later when asked for)
//   BitLockerFailedViewController    the error's text
//
// A step asks for another by posting "bitLockerFunctionContainerPushVC" with
// "fromIndex" and "toIndex" as BitLockerStepType cases. "Done" on either end
// step (and "No") resumes the device monitor and goes back to the entrance
// page, where the container clears the running marks.
//
// Threads: main thread; the turn-off's reports arrive on its task's thread
// and hop to the main thread.
#pragma once

#include <QPointer>

#include <functional>
#include <memory>

#include "Shared/SharedEnums.h"
#include "Kit/Scheduler.h"
#include "Kit/View.h"
#include "ViewController/Main/Top/Child/DiskFunctionEntrance/EntranceFeatureHost.h"

class Defaults;
class EntranceBitLockerManager;
class QLabel;
namespace vc {
class NotificationCenter;
}

struct BitLockerStepServices {
  std::shared_ptr<EntranceBitLockerManager> manager;  // the current request and its tasks; may be null
  vc::NotificationCenter* center = nullptr;
  Defaults* defaults = nullptr;
  vc::kit::Scheduler* scheduler = nullptr;  // empty: Scheduler::shared()
  // The device monitor (empty: no device model). Pausing blocks for about a
  // second and runs off the main thread; so does the rescan, which hands
  // the new disk list to the sidebar.
  std::function<void()> pauseDevMonitor;
  std::function<void()> resumeDevMonitor;
  std::function<void()> rescanDisks;
  // Runs blocking work off the main thread; empty: the global queue.
  std::function<void(std::function<void()>)> background;
  // Opens the automatic-shutdown countdown; empty: its dialog.
  std::function<void()> openShutDownCountdown;
};

class BitLockerStepViewController : public vc::kit::View {
  Q_OBJECT
 public:
  static constexpr int kWidth = 940;
  static constexpr int kHeight = 720;
  static constexpr int kMargin = 32;

  explicit BitLockerStepViewController(QWidget* parent = nullptr);
  void setServices(BitLockerStepServices services) { services_ = std::move(services); }
  const BitLockerStepServices& services() const { return services_; }

 protected:
  // Once each time the wizard shows the step (not again when its window is
  // restored or reopened).
  virtual void viewWillAppear() {}
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

  void jump(BitLockerStepType from, BitLockerStepType to) const;
  // Back to the entrance page with the device monitor running again.
  void returnToEntrance(BitLockerStepType from) const;
  vc::kit::Scheduler& scheduler() const;
  // The current request's volume name: the part after its last "/".
  QString volumeName() const;
  bool hasRequest() const;

  // Parts the screens share.
  QLabel* addLabel(const QString& text, const QFont& font, const char* colorHex, QRect frame,
                   Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
  // The three stage captions under a line of dots, `current` marked.
  void addStages(int current, int top, QLabel** confirm, QLabel** turnOff, QLabel** done);

  BitLockerStepServices services_;

 private:
  bool appeared_ = false;  // shown by the wizard and not hidden by it since
};
