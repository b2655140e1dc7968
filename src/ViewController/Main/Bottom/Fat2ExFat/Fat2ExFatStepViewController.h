// The screens of the FAT-to-exFAT conversion, shown one after the other by
// the function entrance's container in place of its entrance page (its
// storyboard "DiskFunction" makes them by class name, once per container):
//
//   Fat2ExFatConvertViewController         runs the conversion task (type 2)
//                                          on the volume it is sent, with
//                                          live progress and Abort
//   Fat2ExFatConvertSuccessViewController  the volume is exFAT (with a note
//                                          when it could not be mounted
//                                          again or its type not changed)
//   Fat2ExFatConvertFailedViewController   the error's text
//
// A step asks for another by posting "fat2ExFatAskDiskFunctionContainerPushVC"
// with "fromIndex" and "toIndex" as Fat2ExFatStepType cases. Done and Close
// resume the device monitor and go back to the entrance page, where the
// container clears the running marks.
//
// Threads: main thread; the task's reports arrive on its thread and reach
// the screen through its main-thread gate.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Shared/SharedEnums.h"
#include "Kit/Scheduler.h"
#include "Kit/View.h"
#include "Platform/NotificationCenter.h"

class Defaults;
class QLabel;
class SheetPresenter;
class TaskModule;

struct Fat2ExFatStepServices {
  TaskModule* taskModule = nullptr;  // none: no conversion starts
  vc::NotificationCenter* center = nullptr;
  Defaults* defaults = nullptr;
  SheetPresenter* presenter = nullptr;
  vc::kit::Scheduler* scheduler = nullptr;  // empty: Scheduler::shared()
  // The device monitor (empty: no device model). Pausing blocks for about a
  // second and runs off the main thread; so does the rescan, which hands
  // the new disk list to the sidebar.
  std::function<void()> pauseDevMonitor;
  std::function<void()> resumeDevMonitor;
  std::function<void()> rescanDisks;
  // The volume of the disk of `volume` served by the NTFS write service, and
  // its kind (1 BitLocker, 2 NTFS); empty: none.
  std::function<std::optional<std::string>(const std::string& volume, int32_t* kind)> nfsVolumeOfDisk;
  // Runs blocking work off the main thread; empty: the global queue.
  std::function<void(std::function<void()>)> background;
  // Opens the automatic-shutdown countdown; empty: its dialog.
  std::function<void()> openShutDownCountdown;
};

class Fat2ExFatStepViewController : public vc::kit::View {
  Q_OBJECT
 public:
  static constexpr int kWidth = 940;
  static constexpr int kHeight = 720;
  static constexpr int kMargin = 40;
  static constexpr vc::kit::Ms kHandOverDelay{500};

  explicit Fat2ExFatStepViewController(QWidget* parent = nullptr);
  ~Fat2ExFatStepViewController() override;
  void setServices(Fat2ExFatStepServices services) { services_ = std::move(services); }
  const Fat2ExFatStepServices& services() const { return services_; }

 protected:
  // Once each time the container shows the step (not again when its window
  // is restored or reopened); observers added with observe() live until the
  // container hides the step.
  virtual void viewWillAppear() {}
  virtual void changeTextDisplay() {}
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void observe(const char* name, std::function<void(const vc::Notification&)> handler);

  void jump(Fat2ExFatStepType from, Fat2ExFatStepType to) const;
  // Back to the entrance page with the device monitor running again.
  void returnToEntrance(Fat2ExFatStepType from) const;
  vc::kit::Scheduler& scheduler() const;
  void runInBackground(std::function<void()> job) const;
  // An English text in the interface language.
  QString text(const char* english) const;
  QString text(const QString& english) const;

  QLabel* addLabel(const QFont& font, const char* colorHex, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);

  Fat2ExFatStepServices services_;

 private:
  std::vector<vc::ObserverToken> observers_;
  bool appeared_ = false;  // shown by the container and not hidden by it since
};
