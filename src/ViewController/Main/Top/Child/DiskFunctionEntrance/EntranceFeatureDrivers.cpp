#include "ViewController/Main/Top/Child/DiskFunctionEntrance/EntranceFeatureDrivers.h"

#include <QEvent>

#include "LogicalLayer/TaskModule/TaskModule.h"
#include "ViewController/Main/Top/Child/DiskFunctionEntrance/DiskFunctionEntranceViewController.h"
#include "ViewController/Main/Top/Child/DiskFunctionEntrance/EntranceBitLockerRow.h"
#include "ViewController/Main/Top/Child/DiskFunctionEntrance/EntranceBitLockerTaskManager.h"
#include "ViewController/Main/Top/Child/DiskFunctionEntrance/EntranceNtfsWriteRow.h"

namespace {

using Row = EntranceLayout::Row;

class PageHost : public EntranceFeatureHost {
 public:
  explicit PageHost(DiskFunctionEntranceViewController& page) : page_(&page) {}
  std::shared_ptr<const UIVolumeEntry> volumeEntry() const override {
    return page_ ? page_->volumeEntry() : nullptr;
  }
  std::shared_ptr<const UIDiskEntry> diskEntry() const override { return page_ ? page_->diskEntry() : nullptr; }
  void setDiskEntry(std::shared_ptr<const UIDiskEntry> disk) override {
    if (page_) page_->setDiskEntry(std::move(disk));
  }
  QWidget* pageView() const override { return page_; }
  // The page's window is the one its sheets belong on.
  QWidget* sheetPresenting() const override { return page_ && page_->isVisible() ? page_.data() : nullptr; }
  void deviceLeftModel() override {
    if (page_) page_->showEmptyState();
  }

 private:
  QPointer<DiskFunctionEntranceViewController> page_;
};

// The process's NTFS write module, made on first use only.
class ProcessNtfsWrite : public EntranceNtfsWritePort {
 public:
  void setNfsConfigAppFunc(NtfsNfsModule::ConflictFunc f) override { port().setNfsConfigAppFunc(std::move(f)); }
  void checkConflictApp(const std::string& m) override { port().checkConflictApp(m); }
  void setKillConflictAppFunc(NtfsNfsModule::KillFunc f) override { port().setKillConflictAppFunc(std::move(f)); }
  void killConflictApp(const std::vector<ConflicAppInfo>& apps) override { port().killConflictApp(apps); }
  void setEnableNtfsWriteFunc(NtfsNfsModule::EnableFunc f) override { port().setEnableNtfsWriteFunc(std::move(f)); }
  void enableNtfsWrite(const std::string& v, const std::string& n, const std::string& d, const std::string& dn,
                       const std::string& p) override {
    port().enableNtfsWrite(v, n, d, dn, p);
  }
  void setDisableNtfsWriteFunc(NtfsNfsModule::DisableFunc f) override { port().setDisableNtfsWriteFunc(std::move(f)); }
  void disableNtfsWrite(const std::string& v) override { port().disableNtfsWrite(v); }

 private:
  static EntranceNtfsWritePort& port() {
    static EntranceNtfsWriteModulePort module;
    return module;
  }
};

// Without a task module nothing about BitLocker can start.
class NoBitLocker : public EntranceBitLockerManager {
 public:
  int64_t verifyPassword(const EntranceBitLockerRequest&) override { return TaskModule::kEngineUnavailable; }
  int64_t verifyRecoveryKey(const EntranceBitLockerRequest&) override { return TaskModule::kEngineUnavailable; }
  bool mountNFS() override { return false; }
  bool unmountNFS(const EntranceBitLockerRequest&, UnmountCallback) override { return false; }
  void updateCache() override {}
  SheetViewController* makeCredentialPopup(bool) override { return nullptr; }
};

// Everything the drivers of one page share; it lives as long as the page.
class FeatureRows : public QObject {
 public:
  explicit FeatureRows(DiskFunctionEntranceViewController& page) : QObject(&page), host(page) {
    const DiskFunctionEnvironment& env = page.environment();
    std::shared_ptr<DeviceModule> device = env.deviceModule ? env.deviceModule() : nullptr;
    EntranceServices services = EntranceServices::standard(device);
    services.center = env.center;
    services.defaults = env.defaults;
    services.presenter = env.presenter;
    ntfsPort = env.ntfsWrite ? env.ntfsWrite() : std::make_shared<ProcessNtfsWrite>();
    if (env.bitLocker) manager = env.bitLocker();
    else if (env.taskModule) {
      auto tasks = std::make_shared<EntranceBitLockerTaskManager>(*env.taskModule, *env.center, device);
      tasks->setPopupServices(env.defaults, env.presenter, env.scheduler);
      manager = tasks;
    }
    else manager = std::make_shared<NoBitLocker>();
    ntfs = std::make_unique<EntranceNtfsWriteRow>(host, services, *ntfsPort);
    bitLocker = std::make_unique<EntranceBitLockerRow>(host, services, manager, ntfs.get());
    ntfs->useRowView(page.rowView(Row::ntfsWrite));
    bitLocker->useRowViews(page.rowView(Row::diskTurnOff), page.rowView(Row::diskUnlock));
    page.setUnlockBitLockerTipsView(bitLocker->unlockBitLockerTipsView());
    page.installEventFilter(this);
    if (page.isVisible()) bitLocker->viewDidAppear();
  }
  ~FeatureRows() override {
    // The rows belong to the page; the drivers go first.
    bitLocker.reset();
    ntfs.reset();
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (bitLocker && event->type() == QEvent::Show) bitLocker->viewDidAppear();
    if (bitLocker && event->type() == QEvent::Hide) bitLocker->viewDidDisappear();
    return QObject::eventFilter(watched, event);
  }

  PageHost host;
  std::shared_ptr<EntranceNtfsWritePort> ntfsPort;
  std::shared_ptr<EntranceBitLockerManager> manager;
  std::unique_ptr<EntranceNtfsWriteRow> ntfs;
  std::unique_ptr<EntranceBitLockerRow> bitLocker;
};

class Driver : public EntranceRowDriver {
 public:
  Driver(QPointer<FeatureRows> rows, Row row) : rows_(std::move(rows)), row_(row) {}
  void prepareRow(FunctionEntranceRowView&) override {
    if (!rows_) return;
    switch (row_) {
      case Row::ntfsWrite:
        rows_->ntfs->changeTextDisplay();  // the rows are built again on a language change
        rows_->ntfs->getNTFSWriteEntranceRowView();
        break;
      case Row::diskTurnOff:
        rows_->bitLocker->unlockBitLockerTipsView()->changeTextDisplay();
        rows_->bitLocker->getDiskTurnOffEntranceRowView();
        break;
      case Row::diskUnlock: rows_->bitLocker->getDiskUnlockEntranceRowView(); break;
      default: break;
    }
  }

 private:
  QPointer<FeatureRows> rows_;
  Row row_;
};

}  // namespace

void attachEntranceFeatureDrivers(DiskFunctionEntranceViewController& page) {
  QPointer<FeatureRows> rows = new FeatureRows(page);
  for (Row row : {Row::ntfsWrite, Row::diskTurnOff, Row::diskUnlock}) {
    page.setRowDriver(row, std::make_shared<Driver>(rows, row));
  }
}
