#include "ViewController/Main/Bottom/BitLocker/Container/BitLockerContainerViewController.h"

#include "Shared/StepJump.h"
#include "Kit/Layer.h"
#include "Kit/Scheduler.h"
#include "Kit/Slide.h"
#include "Platform/SecretText.h"
#include "ViewController/Main/Bottom/BitLocker/Container/BitLockerSteps.h"

BitLockerContainerViewController::BitLockerContainerViewController(BitLockerStepServices services, QWidget* parent)
    : vc::kit::View(parent), services_(std::move(services)) {
  setObjectName(QStringLiteral("BitLockerContainerViewController"));
  resize(kWidth, kHeight);
  addChildViewController();
  layer().setBackgroundColor(QColor(Qt::white));
}

BitLockerContainerViewController::~BitLockerContainerViewController() { slide_.reset(); }

void BitLockerContainerViewController::addChildViewController() {
  children_ = {new BitLockerConfirmViewController(this), new BitLockerTurnOffViewController(this),
               new BitLockerSuccessViewController(this), new BitLockerFailedViewController(this)};
  for (const auto& child : children_) {
    child->setServices(services_);
    child->setGeometry(rect());
    child->hide();
  }
  currentViewControllerIndex_ = 0;
  children_[0]->show();
}

vc::kit::Scheduler& BitLockerContainerViewController::scheduler() const {
  return services_.scheduler ? *services_.scheduler : vc::kit::Scheduler::shared();
}

BitLockerStepViewController* BitLockerContainerViewController::childViewController(int position) const {
  return position >= 0 && position < kSteps ? children_[size_t(position)].data() : nullptr;
}

int BitLockerContainerViewController::position(BitLockerStepType step) {
  return step == BitLockerStepType::BitLockerEntranceVC ? -1 : rawValue(step) - 1;
}

void BitLockerContainerViewController::transitionViewController(int fromIndex, int toIndex) {
  if (currentViewControllerIndex_ == toIndex) return;
  BitLockerStepViewController* from = childViewController(fromIndex);
  BitLockerStepViewController* to = childViewController(toIndex);
  if (!from || !to) return;
  lastSlide_ = toIndex < fromIndex ? Slide::right : Slide::left;
  currentViewControllerIndex_ = toIndex;
  if (slide_) slide_->stop();
  for (const auto& child : children_) {
    if (child && child != from && child != to) child->hide();
  }
  const int sign = lastSlide_ == Slide::left ? 1 : -1;
  slide_ = vc::kit::slidePages(this, from, to, sign, kSlideDuration, scheduler(),
                               [this](QPointer<QWidget> leaving, QPointer<QWidget> coming) {
                                 if (leaving && leaving != coming && leaving != currentChild()) leaving->hide();
                               });
}

void BitLockerContainerViewController::jumpViewController(const vc::Notification* notification) {
  if (!notification) return;
  auto move = readStepJump<BitLockerStepType>(*notification);
  if (!move) return;
  const int from = position(move->first), to = position(move->second);
  if (from < 0 || to < 0) return;
  transitionViewController(from, to);
}

BitLockerContainerViewController::Credentials BitLockerContainerViewController::recvParam(
    const vc::Notification* notification) {
  Credentials seen;
  if (!notification) return seen;
  auto carries = [&](BitLockerParameterType type) {
    const std::string key = rawValue(type);
    return notification->get<std::string>(key) != nullptr || notification->get<vc::SecretText>(key) != nullptr;
  };
  seen.password = carries(BitLockerParameterType::bitLockerParameterPassWordType);
  seen.recoveryKey = carries(BitLockerParameterType::bitLockerParameterRecoveryKeyType);
  return seen;
}

void BitLockerContainerViewController::resizeEvent(QResizeEvent* event) {
  vc::kit::View::resizeEvent(event);
  if (QWidget* shown = currentChild()) shown->setGeometry(rect());
}
