#include "ViewController/Main/Bottom/BitLocker/PopWindow/BitLockerPopWinContainerViewController.h"

#include <QThread>

#include <cmath>

#include "Shared/Defaults.h"
#include "Shared/DefaultsKeys.h"
#include "Shared/NotificationNames.h"
#include "Shared/StepJump.h"
#include "Kit/Scheduler.h"
#include "Kit/Slide.h"
#include "LogicalLayer/InfoLogModule/BitLockerInfo.h"
#include "ViewController/Alert/SheetPresenter.h"
#include "ViewController/Main/Bottom/BitLocker/PopWindow/BitLockerCredentialPage.h"
#include "ViewController/Main/Bottom/BitLocker/PopWindow/BitLockerKeyFinderViewController.h"
#include "ViewController/Main/Bottom/BitLocker/PopWindow/PasswordViewController.h"

namespace {
constexpr const char* kTaskingName = "BitLocker Turn Off";
}

BitLockerPopWinContainerViewController::BitLockerPopWinContainerViewController(BitLockerPopupServices services,
                                                                               std::optional<bool> isUnlock,
                                                                               QWidget* parent)
    : SheetViewController(parent), bIsUnLock(isUnlock), services_(std::move(services)) {
  setObjectName(QStringLiteral("BitLockerPopWinContainerViewController"));
  setPreferredContentSize(QSize(kWidth, kHeight));
  addChildViewController();
}

BitLockerPopWinContainerViewController::~BitLockerPopWinContainerViewController() { slide_.reset(); }

vc::kit::Scheduler& BitLockerPopWinContainerViewController::scheduler() const {
  return services_.scheduler ? *services_.scheduler : vc::kit::Scheduler::shared();
}

void BitLockerPopWinContainerViewController::addChildViewController() {
  passView_ = new BitLockerPasswordViewController(*this);
  recoveryView_ = new BitLockerRecoveryKeyViewController(*this);
  keyFinderView_ = new BitLockerKeyFinderViewController(*this);
  pages_ = {passView_.data(), recoveryView_.data(), keyFinderView_.data()};
  for (const auto& page : pages_) {
    page->setGeometry(rect());
    page->hide();
  }
  currentViewControllerIndex_ = 0;
  passView_->show();
  passView_->viewWillAppear();
  startTask();
}

BitLockerCredentialPage* BitLockerPopWinContainerViewController::currentPage() const {
  const size_t i = size_t(currentViewControllerIndex_);
  return i < pages_.size() ? qobject_cast<BitLockerCredentialPage*>(pages_[i].data()) : nullptr;
}

void BitLockerPopWinContainerViewController::showEvent(QShowEvent* event) {
  SheetViewController::showEvent(event);
  if (observing_) return;
  observing_ = true;
  QPointer<BitLockerPopWinContainerViewController> self(this);
  jumpObserver_ = services_.center->addObserver(NotificationName::bitLockerWindowJumpVC,
                                                [self](const vc::Notification& n) {
                                                  if (self && QThread::currentThread() == self->thread())
                                                    self->jumpViewController(n);
                                                });
  if (BitLockerCredentialPage* page = currentPage()) page->viewWillAppear();
}

void BitLockerPopWinContainerViewController::hideEvent(QHideEvent* event) {
  jumpObserver_.reset();
  observing_ = false;
  SheetViewController::hideEvent(event);
}

void BitLockerPopWinContainerViewController::jumpViewController(const vc::Notification& notification) {
  auto move = readStepJump<BitLockerPopWindowStepType>(notification);
  if (!move) return;
  transitionViewController(rawValue(move->first), rawValue(move->second));
}

void BitLockerPopWinContainerViewController::transitionViewController(int fromIndex, int toIndex) {
  if (toIndex == currentViewControllerIndex_) return;
  const int last = int(pages_.size()) - 1;
  if (fromIndex < 0 || toIndex < 0 || fromIndex > last || toIndex > last) return;
  QWidget* from = pages_[size_t(fromIndex)];
  QWidget* to = pages_[size_t(toIndex)];
  if (!from || !to) return;
  currentViewControllerIndex_ = toIndex;
  if (slide_) slide_->stop();
  for (const auto& page : pages_) {
    if (page && page != from && page != to) page->hide();
  }
  const int keyFinder = rawValue(BitLockerPopWindowStepType::BitLockerPopWindowKeyFinderVC);
  if (fromIndex == keyFinder || toIndex == keyFinder) {
    const QSize size = toIndex == keyFinder ? QSize(kKeyFinderWidth, kKeyFinderHeight) : QSize(kWidth, kHeight);
    from->hide();
    to->setGeometry(QRect(QPoint(0, 0), size));
    to->show();
    to->raise();
    updateConstraintConstant(size, toIndex);
    return;
  }
  // A later page comes in from the right (slide left), an earlier one from
  // the left.
  const int sign = toIndex > fromIndex ? 1 : -1;
  slide_ = vc::kit::slidePages(this, from, to, sign, kSlideDuration, scheduler(),
                               [this, toIndex](QPointer<QWidget> leaving, QPointer<QWidget> coming) {
                                 if (leaving && leaving != coming && leaving != currentPage()) leaving->hide();
                                 updateConstraintConstant(QSize(kWidth, kHeight), toIndex);
                               });
}

void BitLockerPopWinContainerViewController::updateConstraintConstant(QSize size, int toIndex) {
  setPreferredContentSize(size);
  if (toIndex < 0 || size_t(toIndex) >= pages_.size()) return;
  auto* page = qobject_cast<BitLockerCredentialPage*>(pages_[size_t(toIndex)].data());
  if (!page) return;  // the key finder: no focus to give, no report
  page->viewWillAppear();
  if (toIndex == rawValue(BitLockerPopWindowStepType::BitLockerPopWindowRecoveryKeyVC))
    BitLockerInfo::sendPopRecoveryKeyWindInfo();
  else BitLockerInfo::sendPopPasswordWindInfo();
}

void BitLockerPopWinContainerViewController::startTask() {
  services_.defaults->set(DefaultsKeys::isTasking, true);
  services_.defaults->set(DefaultsKeys::taskingName, QString::fromLatin1(kTaskingName));
}

void BitLockerPopWinContainerViewController::endTask() {
  services_.defaults->set(DefaultsKeys::isTasking, false);
  services_.defaults->set(DefaultsKeys::taskingName, QString());
}

void BitLockerPopWinContainerViewController::dismissVC() {
  for (const auto& page : pages_) {
    if (auto* credential = qobject_cast<BitLockerCredentialPage*>(page.data())) credential->passVC()->clear();
  }
  if (keyFinderView_) keyFinderView_->emptySecrets();
  if (services_.presenter) services_.presenter->dismiss(this);
  vc::NotificationCenter* center = services_.center;
  scheduler().after(kDiskChangedDelay, nullptr, [center] { center->post(NotificationName::diskChanged); });
}

BitLockerKeyFinderViewController* BitLockerPopWinContainerViewController::keyFinderView() const {
  return keyFinderView_.data();
}
