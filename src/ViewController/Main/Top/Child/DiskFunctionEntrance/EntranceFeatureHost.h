// What the NTFS write row and the BitLocker rows of the function entrance
// need of the page that shows them, and of the application around it.
//
// EntranceFeatureHost is the page: its records, its view and where its
// sheets go. EntranceServices are the application's shared objects; tests
// give their own. EntranceMainHop moves work from a service thread to the
// main thread and drops it once its owner has gone.
//
// Threads: the host and the services' members are used on the main thread,
// except diskOfVolume, pauseDevMonitor and resumeDevMonitor (any thread)
// and the notification centre (any thread).
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "LogicalLayer/UIDiskEntry.h"
#include "LogicalLayer/UIVolumeEntry.h"

class Defaults;
class DeviceModule;
class SheetPresenter;
class TwkCoreService;
namespace vc {
class NotificationCenter;
}

class EntranceFeatureHost {
 public:
  virtual ~EntranceFeatureHost() = default;
  // The page's volume record; null on a disk's page.
  virtual std::shared_ptr<const UIVolumeEntry> volumeEntry() const = 0;
  // The page's disk record; a volume's page starts without one.
  virtual std::shared_ptr<const UIDiskEntry> diskEntry() const = 0;
  virtual void setDiskEntry(std::shared_ptr<const UIDiskEntry> disk) = 0;
  // The page's own view: the tip strip hangs in it.
  virtual QWidget* pageView() const = 0;
  // Where the page's sheets go (the key window's content); null: none.
  virtual QWidget* sheetPresenting() const = 0;
  // The page's device has left the device model: show the empty state.
  virtual void deviceLeftModel() = 0;
};

struct EntranceServices {
  vc::NotificationCenter* center = nullptr;
  Defaults* defaults = nullptr;
  SheetPresenter* presenter = nullptr;
  TwkCoreService* coreService = nullptr;
  // The whole disk that holds a volume; empty when there is no device model.
  std::function<std::optional<UIDiskEntry>(const std::string& volume)> diskOfVolume;
  // Pausing blocks for a moment; the defaults run both in order off the
  // main thread. Empty: no device model.
  std::function<void()> pauseDevMonitor;
  std::function<void()> resumeDevMonitor;

  // The application's own, over `device` (may be null).
  static EntranceServices standard(std::shared_ptr<DeviceModule> device);
};

class EntranceMainHop {
 public:
  explicit EntranceMainHop(QObject* owner);
  ~EntranceMainHop();
  EntranceMainHop(const EntranceMainHop&) = delete;
  EntranceMainHop& operator=(const EntranceMainHop&) = delete;

  // Runs `job` on the main thread later, unless the owner has gone by then.
  // A copy of the returned function may outlive the owner.
  std::function<void(std::function<void()>)> poster() const;
  void post(std::function<void()> job) const { poster()(std::move(job)); }

 private:
  struct Guard {
    std::mutex mutex;
    QObject* owner = nullptr;
  };
  std::shared_ptr<Guard> guard_;
};
