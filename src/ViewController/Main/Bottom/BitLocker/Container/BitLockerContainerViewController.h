// BitLockerContainerViewController: the BitLocker turn-off wizard's own
// container. Its four children are the turn-off steps, made with it in a
// fixed order - confirmation, progress, success, failure - so that a step's
// position is its BitLockerStepType value less one; the confirmation step
// shows first. A step jump ("fromIndex" and "toIndex" as BitLockerStepType
// cases) handed to jumpViewController() slides from one step to the other:
// a step back slides right, any other move left. A jump that names the
// entrance page, a step outside the list or the step already shown, or
// that lacks either case, changes nothing.
//
// It subscribes to no notification itself: the function entrance's
// container, which shows it in place of its page, hands it the jumps
// between steps. The steps work on the services given (the current
// BitLocker request among them); the children live as long as the
// container, so a step shown again keeps its state.
//
// recvParam() takes credentials handed to the wizard (a password and a
// recovery key as texts under the BitLockerParameterType raw values) and
// keeps neither: the turn-off works on the request its services hold, and a
// container that stored a password would hold it for as long as it lives.
//
// Threads: main thread only.
#pragma once

#include <QPointer>

#include <array>
#include <memory>

#include "Shared/SharedEnums.h"
#include "Kit/Animation.h"
#include "Kit/View.h"
#include "Platform/NotificationCenter.h"
#include "ViewController/Main/Bottom/BitLocker/Container/BitLockerStepViewController.h"

class BitLockerContainerViewController : public vc::kit::View {
  Q_OBJECT
 public:
  static constexpr int kWidth = BitLockerStepViewController::kWidth;
  static constexpr int kHeight = BitLockerStepViewController::kHeight;
  static constexpr vc::kit::Ms kSlideDuration{250};
  static constexpr int kSteps = 4;

  enum class Slide { none, left, right };

  explicit BitLockerContainerViewController(BitLockerStepServices services, QWidget* parent = nullptr);
  ~BitLockerContainerViewController() override;

  // The step at `position`; null outside the list.
  BitLockerStepViewController* childViewController(int position) const;
  BitLockerStepViewController* currentChild() const { return childViewController(currentViewControllerIndex_); }
  int currentViewControllerIndex() const { return currentViewControllerIndex_; }
  // The direction of the last transition that took place.
  Slide lastSlide() const { return lastSlide_; }

  // A step's position in the child list; -1 for the entrance page.
  static int position(BitLockerStepType step);

  void transitionViewController(int fromIndex, int toIndex);
  void jumpViewController(const vc::Notification* notification);
  // Whether `notification` carried a password and a recovery key; both are
  // dropped at once.
  struct Credentials {
    bool password = false;
    bool recoveryKey = false;
  };
  Credentials recvParam(const vc::Notification* notification);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void addChildViewController();
  vc::kit::Scheduler& scheduler() const;

  BitLockerStepServices services_;
  std::array<QPointer<BitLockerStepViewController>, kSteps> children_;
  int currentViewControllerIndex_ = 0;
  Slide lastSlide_ = Slide::none;
  std::unique_ptr<vc::kit::Animation> slide_;
};
