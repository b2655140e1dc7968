// The BitLocker credential pop-up against a scripted BitLocker side (each
// check answers from a thread of its own, as the task does), then against
// the engine itself with a volume it turned on.
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <deque>
#include <thread>

#include "../Main/EntranceFeatureTestSupport.h"
#include "BitLockerVolumes.h"
#include "Shared/DefaultsKeys.h"
#include "Shared/NotificationNames.h"
#include "Shared/SharedEnums.h"
#include "Shared/StepJump.h"
#include "Kit/ManualScheduler.h"
#include "Kit/Simulate.h"
#include "Platform/MainThreadWatch.h"
#include "LogicalLayer/TaskModule/TaskModule.h"
#include "View/BorderButton.h"
#include "View/HighLightButton.h"
#include "View/HoverButton.h"
#include "ViewController/Main/Bottom/BitLocker/PopWindow/BitLockerPopWinContainerViewController.h"
#include "ViewController/Main/Bottom/BitLocker/PopWindow/BitLockerUnderlinedButton.h"
#include "ViewController/Main/Bottom/BitLocker/PopWindow/CredentialTextFields.h"
#include "ViewController/Main/Bottom/BitLocker/PopWindow/PasswordViewController.h"
#include "ViewController/Main/Top/Child/DiskFunctionEntrance/EntranceBitLockerTaskManager.h"
#include "support/TempDir.h"

namespace {

using namespace vctest;
// Drives BitLockerPopWinContainerViewController from opening to closing. The Popup fixture gives
// it a ScriptedBitLocker, a recording notification center, defaults and a hand-moved clock; a test
// queues result codes, types a credential and calls confirm, which clicks OK and waits for the
// background check to be handled. What follows a close is timed on the clock, so it happens only
// when the test advances it. The last case uses EntranceBitLockerTaskManager and an image file
// instead, with this constant as the volume's password.
constexpr const char* kPassword = "pop-up pass";
using vc::kit::Simulate::click;
using P = BitLockerPopWindowStepType;

// Stands in for the BitLocker side: it answers checks from a queue and records what it was asked.
// The overrides that these tests have no use for return a fixed false or null.
class ScriptedBitLocker : public EntranceBitLockerManager {
 public:
  int64_t verifyPassword(const EntranceBitLockerRequest& r) override { return answer("password", r.password); }
  int64_t verifyRecoveryKey(const EntranceBitLockerRequest& r) override { return answer("recovery", r.recoveryKey); }
  bool mountNFS() override {
    // Reads the password at the moment of the mount, so a request cleared too early would be
    // recorded as an empty string.
    mountedWith.push_back(currentVolumeData()->password);
    return true;
  }
  bool unmountNFS(const EntranceBitLockerRequest&, UnmountCallback) override { return false; }
  void updateCache() override {}
  SheetViewController* makeCredentialPopup(bool) override { return nullptr; }

  // Runs on the thread of the check, hence the lock. Each call uses up one queued code; with the
  // queue empty it answers -0x1030002, the code the tests use for a wrong password. The kind in
  // front of the credential shows which of the two checks was asked.
  int64_t answer(const std::string& kind, const std::string& credential) {
    std::lock_guard lock(mutex);
    checks.push_back(kind + ":" + credential);
    // Stays true once a single check has run on the main thread, so one look at the end covers all
    // the checks before it.
    onMainThread = onMainThread || QThread::currentThread() == qApp->thread();
    if (codes.empty()) return -0x1030002;
    const int64_t code = codes.front();
    codes.pop_front();
    return code;
  }

  std::mutex mutex;
  // Filled by a test before it confirms, while no check is running.
  std::deque<int64_t> codes;
  std::vector<std::string> checks;
  std::vector<std::string> mountedWith;
  bool onMainThread = false;
};

// Longer than the slide between pages, whatever the frame timing.
constexpr int kSlide = 300;

// Shows one pop-up over a host page with its collaborators at hand. The services hold plain
// pointers to members of this struct, so the pop-up has to be dismissed before they are destroyed.
struct Popup {
  explicit Popup(std::optional<bool> unlock = true) {
    // The manager shares this request with the test, so a test can read the error code and
    // credentials that the pop-up leaves in it. It is filled in before the pop-up is built, whose
    // title comes from the volume.
    manager->setCurrentVolumeData(request);
    request->volume = "Data/Archive";
    request->volumeID = "/dev/disk4s1";
    BitLockerPopupServices services;
    services.manager = manager;
    services.center = &s.center;
    services.defaults = &s.defaults;
    services.presenter = &s.presenter;
    services.scheduler = &clock;
    // A real thread for each check, so an answer handled on the wrong thread can show. It is
    // detached, so confirm has to wait for the result.
    services.background = [](std::function<void()> job) { std::thread(std::move(job)).detach(); };
    services.openUrl = [this](const QString& url) { opened.push_back(url); };
    popup = new BitLockerPopWinContainerViewController(std::move(services), unlock);
    s.presenter.present(popup, host.page);
    settle();
  }
  // The pointer is null if the pop-up was already deleted. Settling afterwards lets pending events
  // run while the members they may use still exist.
  ~Popup() {
    if (popup) s.presenter.dismiss(popup);
    settle();
  }
  BitLockerCredentialPage* page() const { return popup->currentPage(); }
  // Looks up the current page at each call, so after a page switch it gives the other page's
  // field.
  QLineEdit* field() const { return page()->passVC()->passwordSecureTextField(); }
  void type(const QString& text) { QTest::keyClicks(field(), text); }
  // Confirms and waits until the check's answer has been handled.
  void confirm() {
    // Taken before the click; exactly one more afterwards shows that a click starts one check and
    // not two.
    const size_t before = manager->checks.size();
    // The page can be deleted together with the pop-up when the credential is right, so it is
    // watched through a QPointer. A null pointer then counts as finished.
    QPointer<BitLockerCredentialPage> checking = page();
    click(checking->okButton());
    // A pop-up that closes goes once control is back in the event loop.
    waitUntil([&] { return !checking || !checking->isChecking(); });
    std::lock_guard lock(manager->mutex);
    // A failed ASSERT here leaves only confirm, not the test that called it.
    ASSERT_EQ(manager->checks.size(), before + 1);
  }
  bool showing() const { return popup && s.presenter.isShowing(popup); }
  void advance(int ms) { clock.advance(vc::kit::Ms(ms)); }

  ServicesUnderTest s;
  TestHost host;
  vc::kit::ManualScheduler clock;
  std::shared_ptr<ScriptedBitLocker> manager = std::make_shared<ScriptedBitLocker>();
  std::shared_ptr<EntranceBitLockerRequest> request = std::make_shared<EntranceBitLockerRequest>();
  QPointer<BitLockerPopWinContainerViewController> popup;
  std::vector<QString> opened;
};

// The three values stand for true, false and not given; the page, its layout and the running marks
// must be the same for all of them.
TEST(BitLockerPopup, OpensOnThePasswordPageAndMarksTheApplicationBusy) {
  for (std::optional<bool> unlock : {std::optional<bool>(true), std::optional<bool>(false), std::optional<bool>()}) {
    Popup p(unlock);
    EXPECT_EQ(p.popup->size(), QSize(640, 386));
    EXPECT_EQ(p.popup->currentViewControllerIndex(), 0);
    EXPECT_EQ(p.page()->titleLabel()->text(), "BitLocker  Archive");  // the part after the last slash
    // Right edges line up: 506 + 110 = 616 for this button and 99 + 517 = 616 for the entry below.
    // Cancel ends at 386 + 110 = 496, which leaves a gap of 10.
    EXPECT_EQ(p.page()->okButton()->geometry(), QRect(506, 334, 110, 28));
    EXPECT_EQ(p.page()->cancelButton()->geometry(), QRect(386, 334, 110, 28));
    EXPECT_EQ(p.page()->passView()->geometry(), QRect(99, 116, 517, 28));
    EXPECT_TRUE(p.field()->hasFocus());
    EXPECT_TRUE(p.s.defaults.get(DefaultsKeys::isTasking));
    EXPECT_EQ(p.s.defaults.get(DefaultsKeys::taskingName).toStdString(), "BitLocker Turn Off");
    EXPECT_TRUE(p.s.defaults.get(DefaultsKeys::isAlertShowing));
  }
}

// Follows one request through no entry, a refusal and a success. The refusal must leave the pop-up
// usable, and the mount must wait until 200 ms after the close.
TEST(BitLockerPopup, AWrongPasswordShakesAndKeepsTheTextThenTheRightOneMounts) {
  Popup p;
  click(p.page()->okButton());  // nothing typed: nothing happens
  settle();
  EXPECT_TRUE(p.manager->checks.empty());
  EXPECT_TRUE(p.page()->okButton()->isEnabled());

  p.type("hunter22");
  p.manager->codes = {-0x1030002};
  p.confirm();
  // The check may take long, so it must not run on the main thread.
  EXPECT_FALSE(p.manager->onMainThread);
  EXPECT_EQ(p.manager->checks.back(), "password:hunter22");
  EXPECT_EQ(p.request->errorId, -0x1030002);
  EXPECT_TRUE(p.showing());
  EXPECT_TRUE(p.popup->isShaking());
  EXPECT_TRUE(p.page()->okButton()->isEnabled());
  EXPECT_TRUE(p.field()->isEnabled());
  EXPECT_EQ(p.field()->text(), "hunter22");
  EXPECT_EQ(p.s.count(NotificationName::bitLockerNFSMoutStart), 0);

  p.manager->codes = {0};
  p.confirm();
  EXPECT_EQ(p.request->errorId, 0);
  EXPECT_EQ(p.s.names().back(), NotificationName::bitLockerNFSMoutStart);
  EXPECT_FALSE(p.showing());
  EXPECT_TRUE(p.manager->mountedWith.empty());
  // 199 ms are one short of the delay, so nothing may be mounted or posted yet; the next
  // millisecond brings both.
  p.advance(199);
  EXPECT_TRUE(p.manager->mountedWith.empty());
  EXPECT_EQ(p.s.count(NotificationName::diskChanged), 0);
  p.advance(1);
  EXPECT_EQ(p.manager->mountedWith, std::vector<std::string>{"hunter22"});
  EXPECT_EQ(p.request->password, "");  // the mount task has it; the request forgets it
  EXPECT_EQ(p.s.count(NotificationName::diskChanged), 1);
  // Rules out a second post from a timer that is still pending.
  p.advance(1000);
  EXPECT_EQ(p.s.count(NotificationName::diskChanged), 1);
  // The hand-over leaves the running marks to the mount.
  EXPECT_TRUE(p.s.defaults.get(DefaultsKeys::isTasking));
  EXPECT_FALSE(p.s.defaults.get(DefaultsKeys::isAlertShowing));
  // The closed pop-up may already be deleted; if it is not, its field has to be empty.
  if (p.popup) EXPECT_EQ(p.popup->passView()->passVC()->stringValue(), "");
}

TEST(BitLockerPopup, ARightCredentialWhenTurningOffOpensTheWizardAfterTheClose) {
  Popup p(false);
  p.type("hunter22");
  p.manager->codes = {0};
  p.confirm();
  EXPECT_FALSE(p.showing());
  EXPECT_EQ(p.s.count(NotificationName::bitLockerFunctionContainerPushVC), 0);
  // The push waits for the same 200 ms as the mount does when unlocking.
  p.advance(200);
  const auto names = p.s.names();
  auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
  ASSERT_EQ(p.s.count(NotificationName::bitLockerFunctionContainerPushVC), 1);
  // The wizard's page has to be pushed before the mask is put over the side bar.
  EXPECT_LT(at(NotificationName::bitLockerFunctionContainerPushVC), at(NotificationName::sideBarAddMaskView));
  auto jump = readStepJump<BitLockerStepType>(p.s.postsNamed(NotificationName::bitLockerFunctionContainerPushVC)[0]);
  ASSERT_TRUE(jump);
  EXPECT_EQ(jump->first, BitLockerStepType::BitLockerEntranceVC);
  EXPECT_EQ(jump->second, BitLockerStepType::BitLockerConfirmVC);
  EXPECT_TRUE(p.manager->mountedWith.empty());
  EXPECT_EQ(p.request->password, "hunter22");  // the turn-off still needs it
}

TEST(BitLockerPopup, AVolumeThatHasGoneClosesThePopupAndClearsTheMarks) {
  // The code is taken with either sign, and both must end the same way.
  for (int64_t code : {int64_t(-0x1030006), int64_t(0x1030006)}) {
    Popup p;
    p.type("x");
    p.manager->codes = {code};
    p.confirm();
    EXPECT_FALSE(p.showing());
    EXPECT_FALSE(p.s.defaults.get(DefaultsKeys::isTasking));
    EXPECT_EQ(p.s.defaults.get(DefaultsKeys::taskingName).toStdString(), "");
    EXPECT_EQ(p.s.count(NotificationName::bitLockerNFSMoutStart), 0);
  }
}

TEST(BitLockerPopup, NoAndTheCloseButtonClearTheMarksAndTheCredential) {
  for (bool viaNo : {true, false}) {
    Popup p;
    p.type("hunter22");
    // Put straight into the request, so the test sees that closing clears the request as well as
    // the field, although no check has run.
    p.request->setPassWord("typed earlier");
    if (viaNo) click(p.page()->cancelButton());
    else click(p.page()->closeButton());
    EXPECT_FALSE(p.showing());
    EXPECT_FALSE(p.s.defaults.get(DefaultsKeys::isTasking));
    EXPECT_EQ(p.request->password, "");
    EXPECT_TRUE(p.manager->checks.empty());
    if (p.popup) EXPECT_EQ(p.field()->text(), "");
    p.advance(200);
    // The disk change is posted after a cancel too, though nothing was mounted.
    EXPECT_EQ(p.s.count(NotificationName::diskChanged), 1);
  }
}

// Goes to the recovery page and back. Each page keeps its own text, while the request holds only
// the credential that was last confirmed.
TEST(BitLockerPopup, TheLinksSwitchPagesKeepingWhatWasTyped) {
  Popup p;
  p.type("half typed");
  click(p.page()->underlinedButton());
  // The slide runs on the manual clock, so the index and the focus are looked at after it has been
  // moved on.
  p.advance(kSlide);
  ASSERT_EQ(p.popup->currentViewControllerIndex(), 1);
  BitLockerCredentialPage* recovery = p.page();
  EXPECT_EQ(recovery->kind(), BitLockerCredentialPage::Kind::recoveryKey);
  EXPECT_EQ(recovery->geometry(), QRect(0, 0, 640, 386));
  EXPECT_FALSE(p.popup->passView()->isVisible());
  EXPECT_EQ(recovery->cancelButton()->customTitle(), "Use Key Finder…");
  // QRect::right() is x + width - 1, hence the + 1. The edge is still at 496, as on the password
  // page, so the longer title widens the button to the left.
  EXPECT_EQ(recovery->cancelButton()->geometry().right() + 1, 496);
  EXPECT_EQ(p.popup->size(), QSize(640, 386));
  EXPECT_TRUE(p.field()->hasFocus());

  p.type("123456123456");
  p.manager->codes = {-0x1030003};
  p.confirm();
  // The check receives the key grouped, though it was typed without a dash.
  EXPECT_EQ(p.manager->checks.back(), "recovery:123456-123456");
  EXPECT_EQ(p.request->recoveryKey, "123456-123456");
  // Confirming a recovery key must not send along a password from the other page.
  EXPECT_EQ(p.request->password, "");

  // A jump to the page on show, or of the wrong kind, changes nothing.
  for (const vc::UserInfo& info :
       {stepJumpInfo(P::BitLockerPopWindowPasswordVC, P::BitLockerPopWindowRecoveryKeyVC),
        vc::UserInfo{{UserInfoKey::fromIndex, 1}, {UserInfoKey::toIndex, 0}}}) {
    // The first info has the right types but leads to the page already shown; the second has plain
    // ints where step values belong.
    p.s.center.post(NotificationName::bitLockerWindowJumpVC, info);
    p.advance(kSlide);
    EXPECT_EQ(p.popup->currentViewControllerIndex(), 1);
  }

  click(recovery->underlinedButton());
  p.advance(kSlide);
  ASSERT_EQ(p.popup->currentViewControllerIndex(), 0);
  EXPECT_EQ(p.page()->passVC()->stringValue(), "half typed");
  EXPECT_EQ(p.field()->text(), "half typed");

  click(p.page()->howUseButton());
  // The link goes through the openUrl service, so no browser is started and the address can be
  // read here.
  ASSERT_EQ(p.opened.size(), 1u);
  EXPECT_TRUE(p.opened[0].startsWith("https://"));
  EXPECT_TRUE(p.opened[0].endsWith("/en-us/windows/find-your-bitlocker-recovery-key-6b71ad27-0b89-ea08-f143-056f5ab347d6"));
}

TEST(BitLockerPopup, JumpsAreNotHeardWhileThePopupIsNotOnScreen) {
  Popup p;
  // Hidden but not dismissed: the object still exists, so only its visibility can keep the jump
  // out.
  p.popup->hide();
  p.s.center.post(NotificationName::bitLockerWindowJumpVC,
                  stepJumpInfo(P::BitLockerPopWindowPasswordVC, P::BitLockerPopWindowRecoveryKeyVC));
  p.advance(kSlide);
  EXPECT_EQ(p.popup->currentViewControllerIndex(), 0);
}

// --- against the engine --------------------------------------------------------------

TEST(BitLockerPopup, TheEngineRefusesAWrongPasswordAndTakesTheRightCredentials) {
  if (!haveBitLockerBench()) GTEST_SKIP() << "benchmarks not built";
  TempDir dir;
  const std::string image = dir / "volume.img";
  // Returns the recovery key of the new volume, or an empty string when it could not be made.
  const std::string recovery = makeBitLockerVolume(image, kPassword);
  ASSERT_FALSE(recovery.empty());

  ServicesUnderTest s;
  TestHost host;
  vc::kit::ManualScheduler clock;
  TaskModule tasks;
  auto manager = std::make_shared<EntranceBitLockerTaskManager>(tasks, s.center, nullptr);
  // Set before makeCredentialPopup, which builds the pop-up further down.
  manager->setPopupServices(&s.defaults, &s.presenter, &clock);
  auto request = std::make_shared<EntranceBitLockerRequest>();
  // The path of an image file takes the place of a device node.
  request->volumeID = image;
  request->volume = "Encrypted";
  manager->setCurrentVolumeData(request);
  {
    // Ends with this block, so it does not cover the pop-up's own checks below, which have to run
    // off the main thread.
    vc::MainThreadWatch::Allowance direct;  // the engine asked by the test itself
    EXPECT_EQ(manager->verifyPassword(*request), -0x1030002);  // the empty password, as the row first asks
  }

  QPointer<BitLockerPopWinContainerViewController> popup =
      qobject_cast<BitLockerPopWinContainerViewController*>(manager->makeCredentialPopup(true));
  ASSERT_TRUE(popup);
  s.presenter.present(popup, host.page);
  settle();
  // Does the work of Popup::confirm for the real manager. The old text is selected so that typing
  // replaces it, as a refusal leaves it in the field.
  auto confirmWith = [&](const QString& text) {
    BitLockerCredentialPage* page = popup->currentPage();
    QLineEdit* field = page->passVC()->passwordSecureTextField();
    field->selectAll();
    QTest::keyClicks(field, text);
    QPointer<BitLockerCredentialPage> checking = page;
    click(page->okButton());
    ASSERT_TRUE(waitUntil([&] { return !checking || !checking->isChecking(); }));
  };
  confirmWith("not the password");
  EXPECT_EQ(request->errorId, -0x1030002);
  EXPECT_TRUE(popup->isShaking());

  // The recovery key, typed without its dashes.
  click(popup->currentPage()->underlinedButton());
  clock.advance(vc::kit::Ms(kSlide));
  ASSERT_EQ(popup->currentViewControllerIndex(), 1);
  // One digit changed: the last group is then no multiple of 11.
  const QString digits = QString::fromStdString(recovery).remove('-');
  // A last digit of 0 becomes 1 and any other becomes 0, so the group's value changes by 1 to 9.
  // No such change leads from one multiple of 11 to another.
  confirmWith(digits.left(47) + (digits.endsWith('0') ? "1" : "0"));
  ASSERT_TRUE(popup);
  EXPECT_EQ(request->errorId, -0x1030003);
  confirmWith(digits);
  EXPECT_EQ(request->errorId, 0);
  // Tests the pointer first, because a pop-up that closed may have been deleted by now.
  EXPECT_TRUE(!popup || !s.presenter.isShowing(popup));
  EXPECT_EQ(s.count(NotificationName::bitLockerNFSMoutStart), 1);
  // The same volume with the password, for a turn-off.
  request->setPassWord(kPassword);
  vc::MainThreadWatch::Allowance direct;
  EXPECT_EQ(manager->verifyPassword(*request), 0);
}

}  // namespace
