// The pages of the BitLocker pop-up: BitLockerPasswordViewController asks
// for the volume's password, BitLockerRecoveryKeyViewController for its
// 48-digit recovery key (typed in blocks of six). Both check the credential
// the same way:
//
//   "Yes" with an empty entry does nothing. Otherwise the controls are
//   disabled, the credential is set on the current request and checked on a
//   worker (the engine derives the key for about a second), and back on the
//   main thread the request keeps the code. Then:
//     0, unlocking     "bitLockerNFSMoutStart", the pop-up closes, and 0.2 s
//                      later the volume is mounted with the credential
//                      (which the request forgets once the mount has it);
//     0, turning off   the pop-up closes, and 0.2 s later the wizard jumps
//                      from the entrance to its confirmation step and the
//                      sidebar is masked;
//     0x1030006        (the volume has gone) the pop-up closes and the
//                      running marks are cleared;
//     anything else    the controls come back, the entry keeps its text and
//                      the pop-up shakes; no message.
//
// The close button and "No" clear the running marks and the request's
// credential, then close the pop-up. The link under the entry switches to
// the other page; "Use Key Finder…" on the recovery-key page goes on to the
// key finder; "How to retrieve Recovery Key" opens the help article.
//
// Threads: main thread only, except the check itself.
#pragma once

#include <QPointer>

#include <cstdint>
#include <memory>

#include "Kit/Scheduler.h"
#include "Kit/View.h"
#include "ViewController/Main/Top/Child/DiskFunctionEntrance/EntranceFeatureHost.h"

class BitLockerPopWinContainerViewController;
class BorderButton;
class HighLightButton;
class HoverButton;
class PasswordViewController;
class QLabel;
class BitLockerUnderlinedButton;
struct EntranceBitLockerRequest;

class BitLockerCredentialPage : public vc::kit::View {
  Q_OBJECT
 public:
  enum class Kind { password, recoveryKey };
  static constexpr int64_t kVolumeGone = 0x1030006;
  static constexpr vc::kit::Ms kHandOverDelay{200};

  BitLockerCredentialPage(Kind kind, BitLockerPopWinContainerViewController& container);
  ~BitLockerCredentialPage() override;

  Kind kind() const { return kind_; }
  PasswordViewController* passVC() const { return passVC_; }
  HoverButton* closeButton() const { return closeButton_; }
  QLabel* passwordImage() const { return image_; }
  QLabel* titleLabel() const { return titleLabel_; }
  QLabel* tipLabel() const { return tipLabel_; }
  QWidget* passView() const { return passView_; }
  BitLockerUnderlinedButton* underlinedButton() const { return underlinedButton_; }
  HighLightButton* okButton() const { return okButton_; }
  // "No" on the password page, "Use Key Finder…" on the recovery-key page.
  BorderButton* cancelButton() const { return cancelButton_; }
  BitLockerUnderlinedButton* howUseButton() const { return howUseButton_; }
  bool isChecking() const { return checking_; }

  void okButtonClicked();
  void cancelButtonClicked();
  void closeButtonClicked();
  void underlinedButtonClicked();
  void howUseButtonClicked();

  // What the pop-up's container calls as the page comes on show.
  void viewWillAppear();

 private:
  void setUI();
  void controlEnablde(bool enabled);
  void finishCheck(std::shared_ptr<EntranceBitLockerRequest> request, int64_t code, bool unlock);
  void closeWnd();

  Kind kind_;
  BitLockerPopWinContainerViewController& container_;
  PasswordViewController* passVC_;
  HoverButton* closeButton_ = nullptr;
  QLabel* image_ = nullptr;
  QLabel* titleLabel_ = nullptr;
  QLabel* tipLabel_ = nullptr;
  QWidget* passView_ = nullptr;
  BitLockerUnderlinedButton* underlinedButton_ = nullptr;
  HighLightButton* okButton_ = nullptr;
  BorderButton* cancelButton_ = nullptr;
  BitLockerUnderlinedButton* howUseButton_ = nullptr;
  bool checking_ = false;
  EntranceMainHop hop_{this};
};

class BitLockerPasswordViewController : public BitLockerCredentialPage {
  Q_OBJECT
 public:
  explicit BitLockerPasswordViewController(BitLockerPopWinContainerViewController& container)
      : BitLockerCredentialPage(Kind::password, container) {}
};

class BitLockerRecoveryKeyViewController : public BitLockerCredentialPage {
  Q_OBJECT
 public:
  explicit BitLockerRecoveryKeyViewController(BitLockerPopWinContainerViewController& container)
      : BitLockerCredentialPage(Kind::recoveryKey, container) {}
};
