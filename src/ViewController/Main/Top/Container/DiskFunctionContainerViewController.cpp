#include "ViewController/Main/Top/Container/DiskFunctionContainerViewController.h"

#include <QThread>

#include "Shared/Defaults.h"
#include "Shared/NotificationNames.h"
#include "Shared/StepJump.h"
#include "Shared/UserInfoKeys.h"
#include "Kit/Nib.h"
#include "Kit/Scheduler.h"
#include "Kit/Slide.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "ViewController/Main/Bottom/BitLocker/Container/BitLockerContainerViewController.h"
#include "ViewController/Main/Bottom/BitLocker/Container/BitLockerStepViewController.h"
#include "ViewController/Main/Bottom/Fat2ExFat/Fat2ExFatStepViewController.h"
#include "ViewController/Main/Top/Child/DiskFunctionEntrance/DiskFunctionEntranceViewController.h"
#include "ViewController/Main/Top/Child/DiskFunctionEntrance/EntranceBitLockerTaskManager.h"
#include "ViewController/Main/Top/Model/SidebarDataFetcher.h"

DiskFunctionContainerViewController::DiskFunctionContainerViewController(DiskType diskType,
                                                                         const DiskFunctionEnvironment& environment,
                                                                         QWidget* parent)
    : vc::kit::View(parent), env_(environment.resolved()), diskType_(diskType) {
  setObjectName(QStringLiteral("DiskFunctionContainerViewController"));
  resize(kWidth, kHeight);
  // The page's BitLocker rows and the turn-off steps share one BitLocker
  // side, and so one current request.
  if (!env_.bitLocker && env_.taskModule) {
    std::shared_ptr<DeviceModule> device = env_.deviceModule ? env_.deviceModule() : nullptr;
    auto tasks = std::make_shared<EntranceBitLockerTaskManager>(*env_.taskModule, *env_.center, device);
    tasks->setPopupServices(env_.defaults, env_.presenter, env_.scheduler);
    // The key finder offers and searches the disks the sidebar shows: the
    // application's list, not a list of its own.
    if (std::shared_ptr<DiskListHolder> list = env_.diskList)
      tasks->setDiskList([list] { return list->latestDiskList(); });
    env_.bitLocker = [tasks] { return tasks; };
  }
  if (env_.bitLocker) {
    bitLocker_ = env_.bitLocker();
    env_.bitLocker = [manager = bitLocker_] { return manager; };
  }
  // The conversion screens are made once and live with the container.
  for (const char* name : {"Fat2ExFatConvertViewController", "Fat2ExFatConvertSuccessViewController",
                           "Fat2ExFatConvertFailedViewController"}) {
    QWidget* screen = makeStepScreen(name);
    if (!screen) continue;
    if (auto* step = qobject_cast<Fat2ExFatStepViewController*>(screen)) step->setServices(fat2ExFatStepServices());
    fat2ExFatScreens_.emplace_back(screen);
  }
}

DiskFunctionContainerViewController::DiskFunctionContainerViewController(
    std::shared_ptr<const UIDiskEntry> diskEntry, DiskType diskType, const DiskFunctionEnvironment& environment,
    QWidget* parent)
    : DiskFunctionContainerViewController(diskType, environment, parent) {
  diskEntry_ = std::move(diskEntry);
  viewDidLoad();
}

DiskFunctionContainerViewController::DiskFunctionContainerViewController(
    std::shared_ptr<const UIVolumeEntry> volumeEntry, DiskType diskType, const DiskFunctionEnvironment& environment,
    QWidget* parent)
    : DiskFunctionContainerViewController(diskType, environment, parent) {
  volumeEntry_ = std::move(volumeEntry);
  viewDidLoad();
}

DiskFunctionContainerViewController::~DiskFunctionContainerViewController() {
  observers_.clear();
  slide_.reset();
}

void DiskFunctionContainerViewController::viewDidLoad() {
  page_ = diskType_ == DiskType::disk ? new DiskFunctionEntranceViewController(diskEntry_, DiskType::disk, env_, this)
                                      : new DiskFunctionEntranceViewController(volumeEntry_, DiskType::volume, env_, this);
  page_->setGeometry(rect());
  children_.emplace_back(page_);
  page_->show();

  // The posters post on the main thread; observers run in the post.
  vc::NotificationCenter& center = *env_.center;
  QPointer<DiskFunctionContainerViewController> self(this);
  auto on = [&](const char* name, void (DiskFunctionContainerViewController::*handler)(const vc::Notification&)) {
    observers_.push_back(center.addObserver(name, [self, handler](const vc::Notification& n) {
      if (self && QThread::currentThread() == self->thread()) (self.data()->*handler)(n);
    }));
  };
  on(NotificationName::diskFunctionEntranceAddNewVC, &DiskFunctionContainerViewController::diskFunctionEntranceAddNewVC);
  on(NotificationName::fat2ExFatAskDiskFunctionContainerPushVC,
     &DiskFunctionContainerViewController::fat2ExFatAskDiskFunctionContainerPushVC);
  on(NotificationName::bitLockerFunctionContainerPushVC,
     &DiskFunctionContainerViewController::bitLockerFunctionContainerPushVC);
}

QWidget* DiskFunctionContainerViewController::makeStepScreen(const char* className) {
  std::unique_ptr<QObject> made = env_.storyboard->instantiate(QString::fromLatin1(kStoryboard),
                                                               QString::fromLatin1(className));
  auto* screen = qobject_cast<QWidget*>(made.get());
  if (!screen) return nullptr;
  made.release();
  screen->setParent(this);
  screen->hide();
  return screen;
}

std::vector<QWidget*> DiskFunctionContainerViewController::childViewControllers() const {
  std::vector<QWidget*> out;
  for (const auto& c : children_) out.push_back(c.data());
  return out;
}

QWidget* DiskFunctionContainerViewController::currentChild() const {
  const size_t i = size_t(currentViewControllerIndex_);
  return i < children_.size() ? children_[i].data() : nullptr;
}

void DiskFunctionContainerViewController::removeAllChildViewControllersExceptFirst() {
  if (children_.size() < 2) return;
  for (size_t i = children_.size() - 1; i >= 1; --i) {
    QWidget* child = children_[i];
    children_.pop_back();
    if (!child) continue;
    child->hide();
    const bool kept = std::find(fat2ExFatScreens_.begin(), fat2ExFatScreens_.end(), child) != fat2ExFatScreens_.end();
    if (!kept) child->deleteLater();  // the turn-off screens belong to the child list alone
  }
}

void DiskFunctionContainerViewController::addChildViewController(DiskFunctionEntranceType type) {
  removeAllChildViewControllersExceptFirst();
  if (type == DiskFunctionEntranceType::diskTurnOff) addBitLockerViewController();
  if (type == DiskFunctionEntranceType::diskFat2ExFat) addFat2ExFatPushViewController();
}

void DiskFunctionContainerViewController::addFat2ExFatPushViewController() {
  for (const auto& screen : fat2ExFatScreens_) {
    if (screen) children_.push_back(screen);
  }
}

// The turn-off wizard: one child after the page, holding the four steps.
void DiskFunctionContainerViewController::addBitLockerViewController() {
  auto* wizard = new BitLockerContainerViewController(bitLockerStepServices(), this);
  wizard->hide();
  children_.emplace_back(wizard);
}

BitLockerContainerViewController* DiskFunctionContainerViewController::bitLockerContainer() const {
  return children_.size() > kBitLockerContainerIndex
             ? qobject_cast<BitLockerContainerViewController*>(children_[kBitLockerContainerIndex].data())
             : nullptr;
}

BitLockerStepServices DiskFunctionContainerViewController::bitLockerStepServices() const {
  BitLockerStepServices s;
  s.manager = bitLocker_;
  s.center = env_.center;
  s.defaults = env_.defaults;
  s.scheduler = env_.scheduler;
  std::shared_ptr<DeviceModule> device = env_.deviceModule ? env_.deviceModule() : nullptr;
  if (device) {
    s.pauseDevMonitor = [device] { device->PauseDevMonitor(); };
    s.resumeDevMonitor = [device] { device->ResumeDevMonitor(); };
    s.rescanDisks = [device, list = env_.diskList] { list->updateSidebarData(device->GetAllDiskInfoResume()); };
  }
  return s;
}

Fat2ExFatStepServices DiskFunctionContainerViewController::fat2ExFatStepServices() const {
  Fat2ExFatStepServices s;
  s.taskModule = env_.taskModule;
  s.center = env_.center;
  s.defaults = env_.defaults;
  s.presenter = env_.presenter;
  s.scheduler = env_.scheduler;
  std::shared_ptr<DeviceModule> device = env_.deviceModule ? env_.deviceModule() : nullptr;
  if (device) {
    s.pauseDevMonitor = [device] { device->PauseDevMonitor(); };
    s.resumeDevMonitor = [device] { device->ResumeDevMonitor(); };
    s.rescanDisks = [device, list = env_.diskList] { list->updateSidebarData(device->GetAllDiskInfoResume()); };
    s.nfsVolumeOfDisk = [device](const std::string& volume, int32_t* kind) {
      return device->GetNfsInfoByVolumeId(volume, kind);
    };
  }
  return s;
}

void DiskFunctionContainerViewController::diskFunctionEntranceAddNewVC(const vc::Notification& notification) {
  const std::string* raw = notification.get<std::string>(UserInfoKey::diskFunctionEntranceTypeKey);
  if (!raw) return;
  if (std::optional<DiskFunctionEntranceType> type = fromRawValue<DiskFunctionEntranceType>(*raw))
    addChildViewController(*type);
}

void DiskFunctionContainerViewController::fat2ExFatAskDiskFunctionContainerPushVC(
    const vc::Notification& notification) {
  auto move = readStepJump<Fat2ExFatStepType>(notification);
  if (!move) return;
  transitionViewController(rawValue(move->first), rawValue(move->second));
  scheduleEndOfFlowCheck(move->second == Fat2ExFatStepType::diskFunctionEntranceVC &&
                         move->first != Fat2ExFatStepType::diskFunctionEntranceVC);
}

// A move between two steps is the wizard's own; a move from or to the
// entrance page slides between the page and the wizard, which first turns
// to the step asked for.
void DiskFunctionContainerViewController::bitLockerFunctionContainerPushVC(const vc::Notification& notification) {
  auto move = readStepJump<BitLockerStepType>(notification);
  if (!move) return;
  using S = BitLockerStepType;
  const int wizardIndex = int(kBitLockerContainerIndex);
  if (BitLockerContainerViewController* wizard = bitLockerContainer()) {
    if (move->second == S::BitLockerEntranceVC) {
      transitionViewController(wizardIndex, 0);
    } else if (move->first == S::BitLockerEntranceVC) {
      wizard->transitionViewController(wizard->currentViewControllerIndex(),
                                       BitLockerContainerViewController::position(move->second));
      transitionViewController(0, wizardIndex);
    } else {
      wizard->jumpViewController(&notification);
    }
  }
  scheduleEndOfFlowCheck(move->second == S::BitLockerEntranceVC &&
                         (move->first == S::BitLockerFailedVC || move->first == S::BitLockerSuccessVC ||
                          move->first == S::BitLockerConfirmVC));
}

void DiskFunctionContainerViewController::scheduleEndOfFlowCheck(bool endsFlow) {
  Defaults* defaults = env_.defaults;
  vc::NotificationCenter* center = env_.center;
  // The check runs even when the container has gone by then: the flow's
  // end must reach the main window all the same.
  env_.scheduler->after(kEndOfFlowDelay, nullptr, [endsFlow, defaults, center] {
    if (!endsFlow) return;
    defaults->set(DefaultsKeys::isTasking, false);
    defaults->set(DefaultsKeys::taskingName, QString());
    center->post(NotificationName::diskChanged);
    center->post(NotificationName::sideBarRemoveMaskView);
  });
}

void DiskFunctionContainerViewController::transitionViewController(int fromIndex, int toIndex) {
  if (currentViewControllerIndex_ == toIndex) return;
  const int last = int(children_.size()) - 1;
  if (fromIndex > last || toIndex > last || fromIndex < 0 || toIndex < 0) return;
  QWidget* from = children_[size_t(fromIndex)];
  QWidget* to = children_[size_t(toIndex)];
  if (!from || !to) return;
  lastSlide_ = toIndex < fromIndex ? Slide::right : Slide::left;
  currentViewControllerIndex_ = toIndex;
  // The new child comes in from the side it slides from and takes the old
  // one's place; the old one leaves on the other side and is hidden.
  const int sign = lastSlide_ == Slide::left ? 1 : -1;
  if (slide_) slide_->stop();
  for (const auto& c : children_) {
    if (c && c != from && c != to) c->hide();
  }
  slide_ = vc::kit::slidePages(this, from, to, sign, kSlideDuration, *env_.scheduler,
                               [this](QPointer<QWidget> leaving, QPointer<QWidget> coming) {
                                 if (leaving && leaving != coming && leaving != currentChild()) leaving->hide();
                               });
}

void DiskFunctionContainerViewController::resizeEvent(QResizeEvent* event) {
  vc::kit::View::resizeEvent(event);
  if (QWidget* shown = currentChild()) shown->setGeometry(rect());
}
