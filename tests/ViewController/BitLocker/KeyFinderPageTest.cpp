// The key finder page of the BitLocker pop-up against a scripted BitLocker
// side (the mount answers from a thread of its own, as its task does) and a
// scripted online panel, with the real search over folders of the test's.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <thread>

#include "../Main/EntranceFeatureTestSupport.h"
#include "Shared/DefaultsKeys.h"
#include "Shared/NotificationNames.h"
#include "Shared/SharedEnums.h"
#include "Shared/StepJump.h"
#include "Shared/UserInfoKeys.h"
#include "Kit/ManualScheduler.h"
#include "Kit/Simulate.h"
#include "Platform/Workspace.h"
#include "View/BorderButton.h"
#include "View/HoverButton.h"
#include "View/TaskStopAnimationView.h"
#include "ViewController/Alert/ErrorAlertViewController.h"
#include "ViewController/Main/Bottom/BitLocker/BitLockerKeyFileFindManager/BitLockerKeyFileFindThread.h"
#include "ViewController/Main/Bottom/BitLocker/PopWindow/BitLockerCredentialPage.h"
#include "ViewController/Main/Bottom/BitLocker/PopWindow/BitLockerKeyFinderPanels.h"
#include "ViewController/Main/Bottom/BitLocker/PopWindow/BitLockerKeyFinderViewController.h"
#include "ViewController/Main/Bottom/BitLocker/PopWindow/BitLockerPopWinContainerViewController.h"
#include "ViewController/Main/Bottom/BitLocker/PopWindow/BitLockerUnderlinedButton.h"
#include "ViewController/Main/Top/Child/DiskFunctionEntrance/EntranceBitLockerManager.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"

namespace {

using namespace vctest;
using vc::kit::Simulate::click;
using S = BitLockerKeyFinderState;

const std::string kId = "294BC732-F82F-404C-A2CE-D1094ED59506";
const std::string kKey = "363770-230505-096371-652674-567006-579150-291038-408111";
const std::string kProtectors = R"({"passphrase":"P","recovery_passphrase":[")" + kId + R"("]})";

class ScriptedMount : public EntranceBitLockerManager {
 public:
  int64_t verifyPassword(const EntranceBitLockerRequest&) override { return -0x1030002; }
  int64_t verifyRecoveryKey(const EntranceBitLockerRequest&) override { return -0x1030003; }
  bool mountNFS() override { return false; }
  bool mountNFS(const EntranceBitLockerRequest& request, UnmountCallback callback) override {
    mounted.push_back(request);
    answer = std::move(callback);
    return canStart;
  }
  bool unmountNFS(const EntranceBitLockerRequest&, UnmountCallback) override { return false; }
  void updateCache() override {}
  SheetViewController* makeCredentialPopup(bool) override { return nullptr; }
  void send(int64_t value) {
    std::thread([cb = answer, value] { cb(0, 9, value, 0); }).join();
  }
  bool canStart = true;
  std::vector<EntranceBitLockerRequest> mounted;
  UnmountCallback answer;
};

class ScriptedWeb : public BitLockerKeyFinderWebView {
 public:
  using BitLockerKeyFinderWebView::BitLockerKeyFinderWebView;
  void loadWeb() override { ++loads; }
  int loads = 0;
};

UIVolumeEntry locked(const std::string& id, const std::string& name, int64_t bytes, const char* fs = "BitLocker") {
  UIVolumeEntry v;
  v.diskIdentifier = id;
  v.volumeName = name;
  v.totalSize = bytes;
  v.filesystemName = std::string(fs);
  v.bitLockerVolumeID = kProtectors;
  return v;
}

struct KeyFinder {
  // `site`: the account site of a real online page; empty: a scripted one.
  explicit KeyFinder(bool unlock = true, std::vector<UIDiskEntry> list = {}, std::string site = {})
      : disks(std::move(list)) {
    if (disks.empty()) {
      UIDiskEntry stick = disk("disk4", "USB Disk");
      stick.isExternal = true;
      stick.pArrVolume = {locked("disk4s1", "Data", 32000000000)};
      UIDiskEntry carrier = disk("disk5", "Keys");
      carrier.isExternal = true;
      carrier.pArrVolume.push_back(UIVolumeEntry{});
      carrier.pArrVolume.back().mountPoint = volume.path();
      disks = {stick, carrier};
    }
    request->volume = "Data";
    request->volumeID = "/dev/disk4s1";
    manager->setCurrentVolumeData(request);
    BitLockerPopupServices services;
    services.manager = manager;
    services.center = &s.center;
    services.defaults = &s.defaults;
    services.presenter = &s.presenter;
    services.scheduler = &clock;
    services.disks = [this] { return disks; };
    if (site.empty()) services.makeWebView = [this](QWidget* parent) { return web = new ScriptedWeb(parent); };
    s.defaults.set(DefaultsKeys::bitLockerAccountSite, QString::fromStdString(site));
    popup = new BitLockerPopWinContainerViewController(std::move(services), unlock);
    s.presenter.present(popup, host.page);
    settle();
    // As a user gets there: the recovery-key page, then "Use Key Finder…".
    click(popup->currentPage()->underlinedButton());
    clock.advance(vc::kit::Ms(300));
    click(popup->currentPage()->cancelButton());
    settle();
    page = popup->keyFinderView();
  }
  ~KeyFinder() {
    if (popup) s.presenter.dismiss(popup);
    settle();
  }
  void put(const std::string& relative, const std::string& bytes) {
    const std::string path = volume / relative;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // Find, then wait for the search's report to be shown.
  void find() {
    click(page->findButton());
    ASSERT_TRUE(waitUntil([&] { return page->status() != S::finding; }));
    settle();
  }
  bool showing() const { return popup && s.presenter.isShowing(popup); }
  QWidget* button() const {
    for (QWidget* b : {(QWidget*)page->findButton(), (QWidget*)page->cancelButton(), (QWidget*)page->unlockItButton(),
                       (QWidget*)page->doneButton()})
      if (!b->isHidden()) return b;
    return nullptr;
  }

  TempDir volume;
  std::vector<UIDiskEntry> disks;
  ServicesUnderTest s;
  TestHost host;
  vc::kit::ManualScheduler clock;
  std::shared_ptr<ScriptedMount> manager = std::make_shared<ScriptedMount>();
  std::shared_ptr<EntranceBitLockerRequest> request = std::make_shared<EntranceBitLockerRequest>();
  QPointer<BitLockerPopWinContainerViewController> popup;
  QPointer<BitLockerKeyFinderViewController> page;
  ScriptedWeb* web = nullptr;
};

std::string utf16le(const std::string& ascii) {
  std::string out;
  for (char c : ascii) out += std::string{c, '\0'};
  return out;
}

TEST(KeyFinderPage, OpensFromTheRecoveryKeyPageReadyToFind) {
  for (bool unlock : {true, false}) {
    KeyFinder k(unlock);
    ASSERT_TRUE(k.page);
    EXPECT_EQ(k.popup->currentViewControllerIndex(), 2);
    EXPECT_EQ(k.popup->size(), QSize(920, 571));
    EXPECT_EQ(k.page->geometry(), QRect(0, 0, 920, 571));
    EXPECT_TRUE(k.page->isVisible());
    EXPECT_EQ(k.popup->currentPage(), nullptr);
    EXPECT_EQ(k.page->status(), S::ready);
    EXPECT_EQ(k.page->shownView(), k.page->readyView());
    EXPECT_EQ(k.button(), k.page->findButton());
    EXPECT_EQ(k.page->comboboxButton()->isEnabled(), unlock);
    EXPECT_EQ(k.page->unlockItButton()->customTitle(), unlock ? "Unlock It" : "Turn Off");
    EXPECT_EQ(k.page->comboboxLabel()->text(), "Data (32GB,USB Disk)");
    EXPECT_TRUE(k.page->tipsLabel()->text().startsWith("We will guide you to obtain"));
    EXPECT_EQ(k.page->findButton()->geometry(), QRect(779, 513, 109, 28));
  }
}

// Once a key is found, the line above the panel leaves the search behind:
// it names the next step, and after an unlock says the volume is unlocked.
TEST(KeyFinderPage, TheLineAboveThePanelFollowsTheFoundAndUnlockedStates) {
  struct Case {
    bool unlock;
    S state;
    const char* tips;
  };
  for (const Case& c : {Case{true, S::findSuccess, "Recovery key found. Click “Unlock It” to unlock the volume."},
                        Case{true, S::webSuccess, "Recovery key found. Click “Unlock It” to unlock the volume."},
                        Case{false, S::findSuccess, "Recovery key found. Click “Turn Off” to turn off BitLocker."},
                        Case{false, S::webSuccess, "Recovery key found. Click “Turn Off” to turn off BitLocker."},
                        Case{true, S::findUnlockSuccess, "BitLocker volume is unlocked"},
                        Case{true, S::webUnlockSuccess, "BitLocker volume is unlocked"}}) {
    KeyFinder k(c.unlock);
    k.page->setStatus(c.state);
    settle();
    EXPECT_EQ(k.page->tipsLabel()->text().toStdString(), c.tips) << int(c.state) << (c.unlock ? " unlock" : " turn-off");
  }
}

TEST(KeyFinderPage, OffersTheLockedVolumesOfExternalDisksAndOpensTheListBelowTheBox) {
  UIDiskEntry ext = disk("disk4", "USB Disk");
  ext.isExternal = true;
  for (int i = 0; i < 12; ++i) ext.pArrVolume.push_back(locked("disk4s" + std::to_string(i + 1), "V" + std::to_string(i), 1000000, i % 2 ? "bitlocker" : "Microsoft BitLocker"));
  UIVolumeEntry mounted = locked("disk4s20", "Mounted", 1000);
  mounted.mountPoint = "/Volumes/Mounted";
  ext.pArrVolume.push_back(mounted);
  ext.pArrVolume.push_back(locked("disk4s21", "Data", 5000000));
  ext.pArrVolume.push_back(locked("disk4s22", "Data", 6000000));
  ext.pArrVolume.push_back(locked("disk4s23", "Plain", 6000000, "NTFS"));
  UIDiskEntry internal = disk("disk0", "Inside");
  internal.pArrVolume.push_back(locked("disk0s3", "Inner", 1000));
  KeyFinder k(true, {internal, ext});
  EXPECT_EQ(k.page->dataSource().size(), 14);
  EXPECT_EQ(k.page->listViewIndex(), 13);  // the later of the two named like the request's
  EXPECT_EQ(k.page->comboboxLabel()->text(), "Data (6MB,USB Disk)");

  click(k.page->comboboxButton());
  ContentListView* list = k.page->volumeListView();
  ASSERT_EQ(list->parentWidget(), k.page.data());
  const QRect box = k.page->comboboxView()->geometry();
  EXPECT_EQ(list->geometry(), QRect(box.x(), box.bottom() + 3, box.width(), 9 * 38 + 10));
  k.page->clickedListViewIndex(list, 2);
  EXPECT_EQ(list->parentWidget(), nullptr);
  EXPECT_EQ(k.page->comboboxLabel()->text(), "V2 (1MB,USB Disk)");
  click(k.page->comboboxButton());
  QTest::mouseClick(k.page, Qt::LeftButton, {}, QPoint(500, 20));  // the page's background
  EXPECT_EQ(list->parentWidget(), nullptr);
}

// The page hears its search's report while it is hidden (behind another
// window, say), and shows the result when it comes back.
TEST(KeyFinderPage, AReportThatComesWhileThePageIsHiddenIsShownLater) {
  KeyFinder k;
  k.put(kId + ".bek", "key");
  k.page->hide();
  k.page->findButtonClicked();
  ASSERT_TRUE(k.page->findThread());
  ASSERT_TRUE(waitUntil([&] { return k.page->findThread()->isFinished(); }));
  settle();
  k.page->show();
  settle();
  EXPECT_EQ(k.page->status(), S::findSuccess);
  EXPECT_EQ(k.page->recoveryFile().toStdString(), k.volume / (kId + ".bek"));
}

// A credential that the request lets go of is overwritten, not only dropped.
TEST(KeyFinderPage, TheRequestWipesTheCredentialsItLetsGo) {
  EntranceBitLockerRequest request;
  request.setRecoveryKey(kKey);
  const char* key = request.recoveryKey.data();
  const size_t bytes = request.recoveryKey.capacity();
  request.setPassWord("hunter22");  // another credential replaces the key
  EXPECT_EQ(request.recoveryKey, "");
  EXPECT_EQ(request.recoveryKey.data(), key) << "the buffer stays, so it can be read back";
  EXPECT_EQ(std::string(key, bytes), std::string(bytes, '\0'));
  const char* password = request.password.data();
  request.clearCredentials();
  EXPECT_EQ(std::string(password, 8), std::string(8, '\0'));
}

TEST(KeyFinderPage, AKeyFileFoundUnlocksWithTheFileThroughTheMountTask) {
  KeyFinder k;
  k.put("SUB/" + kId + ".BEK", "key");
  k.find();
  EXPECT_EQ(k.page->status(), S::findSuccess);
  EXPECT_EQ(k.page->shownView(), k.page->findSuccessView());
  EXPECT_EQ(k.page->findSuccessView()->recoveryFilePathButton()->customTitle().toStdString(), k.volume / ("SUB/" + kId + ".BEK"));
  EXPECT_EQ(k.request->recoveryID, std::vector<std::string>{kId});
  EXPECT_EQ(k.button(), k.page->unlockItButton());

  // The link opens the folder that holds a key file.
  vc::RecordingWorkspace workspace;
  vc::Workspace::setShared(&workspace);
  click(k.page->findSuccessView()->recoveryFilePathButton());
  EXPECT_TRUE(waitUntil([&] { return !workspace.openedFiles.empty(); }));
  vc::Workspace::setShared(nullptr);
  EXPECT_EQ(workspace.openedFiles, std::vector<std::string>{k.volume / "SUB"});

  click(k.page->unlockItButton());
  ASSERT_EQ(k.manager->mounted.size(), 1u);
  const EntranceBitLockerRequest& asked = k.manager->mounted[0];
  EXPECT_EQ(asked.bekFile, k.volume / ("SUB/" + kId + ".BEK"));
  EXPECT_EQ(asked.recoveryKey, "");
  EXPECT_EQ(asked.volumeID, "/dev/disk4s1");
  EXPECT_EQ(asked.phyDiskID, "disk4");
  EXPECT_EQ(asked.phyDiskName, "USB Disk");
  EXPECT_EQ(k.request->bekFile, "");  // the task has its own copy
  EXPECT_EQ(k.page->unlockConvertAnimationView()->parentWidget(), k.page.data());
  EXPECT_EQ(k.page->unlockConvertAnimationView()->geometry(), k.page->unlockItButton()->geometry());

  // A failure: the alert, and Unlock It can be pressed again.
  k.manager->send(-0x1030007);
  ASSERT_TRUE(waitUntil([&] { return k.s.presenter.showingCount() == 2; }));
  EXPECT_EQ(k.request->errorId, -0x1030007);
  EXPECT_EQ(k.page->unlockConvertAnimationView()->parentWidget(), nullptr);
  EXPECT_EQ(k.page->status(), S::findSuccess);
  click(k.page->unlockItButton());
  ASSERT_EQ(k.manager->mounted.size(), 2u);
  for (int64_t value : {0, 50, 99}) k.manager->send(value);
  settle();
  EXPECT_EQ(k.page->status(), S::findSuccess);
  k.manager->send(100);
  ASSERT_TRUE(waitUntil([&] { return k.page->status() == S::findUnlockSuccess; }));
  settle();
  EXPECT_EQ(k.button(), k.page->doneButton());
  EXPECT_EQ(k.page->unlockConvertAnimationView()->parentWidget(), nullptr);
  click(k.page->doneButton());
  EXPECT_FALSE(k.showing());
  EXPECT_FALSE(k.s.defaults.get(DefaultsKeys::isTasking));
}

TEST(KeyFinderPage, ARecoveryKeyTextUnlocksWithItsKeyWhichGoesWhenThePopupCloses) {
  KeyFinder k;
  k.put("notes.txt", utf16le("BitLocker recovery key\r\nIdentifier: " + kId + "\r\nRecovery Key: " + kKey + "\r\n"));
  k.find();
  ASSERT_EQ(k.page->status(), S::findSuccess);
  EXPECT_TRUE(k.page->holdsKey());
  click(k.page->unlockItButton());
  ASSERT_EQ(k.manager->mounted.size(), 1u);
  EXPECT_EQ(k.manager->mounted[0].recoveryKey, kKey);
  EXPECT_EQ(k.manager->mounted[0].bekFile, "");
  EXPECT_EQ(k.request->recoveryKey, "");
  click(k.page->closeButton());
  EXPECT_FALSE(k.showing());
  ASSERT_TRUE(k.page);
  EXPECT_FALSE(k.page->holdsKey());
  EXPECT_EQ(k.page->recoveryFile(), "");
}

TEST(KeyFinderPage, NothingFoundLeadsToTheOnlinePageWhoseResultUnlocks) {
  KeyFinder k;
  k.put("unrelated.txt", utf16le("nothing here"));
  k.find();
  ASSERT_EQ(k.page->status(), S::webFinding);
  EXPECT_EQ(k.page->shownView(), k.page->finderWebView());
  const int loads = k.web->loads;  // one per display of the state, two when both queued ones show it
  EXPECT_GE(loads, 1);
  EXPECT_EQ(k.button(), k.page->cancelButton());
  EXPECT_TRUE(k.page->tipsLabel()->text().startsWith("(2/2)"));

  // A script error changes nothing; a result in the wrong order fails.
  k.page->runJavaScriptError();
  settle();
  EXPECT_EQ(k.page->status(), S::webFinding);
  EXPECT_EQ(k.web->loads, loads);

  const QString sep = QString::fromLatin1(BitLockerKeyFinderWebView::kSeparator);
  k.page->findRecoveryKey(QString::fromStdString(kId.substr(0, 8)) + sep + QString::fromStdString(kKey));
  settle();
  ASSERT_EQ(k.page->status(), S::webSuccess);
  EXPECT_EQ(k.page->webSuccessView()->recoveryKeyButton()->customTitle().toStdString(), kKey);
  EXPECT_EQ(k.button(), k.page->unlockItButton());

  // The copy button puts the key on the clipboard; its bubble lives 10 s.
  QApplication::clipboard()->setText("earlier");
  click(k.page->webSuccessView()->copyButton());
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), kKey);
  auto bubbles = [&] { return k.page->webSuccessView()->findChildren<BitLockerKeyFinderTipsView*>().size(); };
  EXPECT_EQ(bubbles(), 1);
  k.clock.advance(vc::kit::Ms(9900));
  EXPECT_EQ(bubbles(), 1);
  k.clock.advance(vc::kit::Ms(200));
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(bubbles(), 0);

  click(k.page->unlockItButton());
  ASSERT_EQ(k.manager->mounted.size(), 1u);
  EXPECT_EQ(k.manager->mounted[0].recoveryKey, kKey);
  k.manager->send(100);
  ASSERT_TRUE(waitUntil([&] { return k.page->status() == S::webUnlockSuccess; }));
}

TEST(KeyFinderPage, OnlineResultsWithoutAMatchFail) {
  const QString sep = QString::fromLatin1(BitLockerKeyFinderWebView::kSeparator);
  const QString id = QString::fromStdString(kId.substr(0, 8)), key = QString::fromStdString(kKey);
  const std::string otherId = "6A1F0C3E-0B1D-4C55-9E7A-2F3B4C5D6E7F";
  const QString otherKey = "111111-222222-333333-444444-555555-666666-777777-888888";
  struct Case {
    QString result;
    std::optional<std::pair<std::string, QString>> match;
  };
  const auto ours = std::make_pair(kId, key);
  for (const Case& c : {
           Case{id + sep + key, ours},
           Case{"Laptop" + sep + id + sep + key + sep + "x", ours},
           Case{QString::fromStdString(kId).toLower() + sep + key, ours},
           Case{key + sep + id, std::nullopt},
           Case{"", std::nullopt},
           Case{"ABCDEF12" + sep + key, std::nullopt},
           // An empty or one-character element is no ID: another device's key stays unclaimed.
           Case{"" + sep + otherKey, std::nullopt},
           Case{"2" + sep + otherKey + sep + "Desk" + sep + id + sep + key, ours},
           Case{id.left(4) + sep + otherKey, std::nullopt},
           // An ID followed by something that is no key.
           Case{id + sep + "Laptop" + sep + key, std::nullopt},
           // The second of the volume's IDs is the one returned.
           Case{QString::fromStdString(otherId.substr(0, 8)) + sep + otherKey, std::make_pair(otherId, otherKey)},
       }) {
    EXPECT_EQ(BitLockerKeyFinderViewController::matchOnlineResult(c.result, {kId, otherId}), c.match)
        << c.result.toStdString();
  }
  KeyFinder k;
  k.page->findRecoveryKey(key + sep + id);
  settle();
  EXPECT_EQ(k.page->status(), S::failed);  // no recovery IDs yet: no search was made
  EXPECT_EQ(k.button(), k.page->cancelButton());
  click(k.page->cancelButton());
  EXPECT_FALSE(k.showing());
}

TEST(KeyFinderPage, CancelWaitsForTheSearchThenShowsReadyAndAnEarlierSearchIsIgnored) {
  KeyFinder k;
  k.put("SUB/" + kId + ".bek", "key");
  click(k.page->findButton());
  ASSERT_EQ(k.page->status(), S::finding);
  // Whether or not the search found the file first, a cancelled search shows nothing.
  k.page->cancelButtonClicked();
  ASSERT_TRUE(waitUntil([&] { return k.page->status() == S::ready; }));
  settle();
  EXPECT_TRUE(k.showing());
  EXPECT_EQ(k.page->recoveryFile(), "");
  EXPECT_EQ(k.page->shownView(), k.page->readyView());
  // A report of another search, hit and all, is dropped.
  k.s.center.post(NotificationName::bitLockerFindResult,
                  {{UserInfoKey::bitlockerFindResultSearch, k.page->findThread()->search() + 7},
                   {UserInfoKey::bitlockerFindResultRecoveryFile, std::string("/elsewhere/x.bek")}});
  settle();
  EXPECT_EQ(k.page->status(), S::ready);
  EXPECT_EQ(k.page->recoveryFile(), "");
  EXPECT_TRUE(k.manager->mounted.empty());
}

TEST(KeyFinderPage, FindWithoutAVolumeToSearchForFails) {
  KeyFinder k(true, {disk("disk0", "Inside")});
  EXPECT_TRUE(k.page->dataSource().isEmpty());
  click(k.page->findButton());
  settle();
  EXPECT_EQ(k.page->status(), S::failed);
  EXPECT_EQ(k.page->shownView(), k.page->failedView());
}

TEST(KeyFinderPage, TurnOffHandsTheKeyToTheWizardAndClosesThePopup) {
  KeyFinder k(false);
  k.put(kId + ".bek", "key");
  k.find();
  ASSERT_EQ(k.page->status(), S::findSuccess);
  click(k.page->unlockItButton());
  EXPECT_FALSE(k.showing());
  EXPECT_TRUE(k.manager->mounted.empty());
  EXPECT_EQ(k.request->bekFile, k.volume / (kId + ".bek"));
  const auto names = k.s.names();
  const auto jump = std::find(names.begin(), names.end(), NotificationName::bitLockerFunctionContainerPushVC);
  ASSERT_NE(jump, names.end());
  EXPECT_NE(std::find(jump, names.end(), NotificationName::sideBarAddMaskView), names.end());
  auto step = readStepJump<BitLockerStepType>(k.s.postsNamed(NotificationName::bitLockerFunctionContainerPushVC)[0]);
  ASSERT_TRUE(step);
  EXPECT_EQ(step->second, BitLockerStepType::BitLockerConfirmVC);
  EXPECT_TRUE(k.s.defaults.get(DefaultsKeys::isTasking));  // the wizard's now
}

// --- the online page over a loopback account site ------------------------------------

// The account site: its recovery-key page forwards to the address with
// "?refd=", which serves `keys`.
struct AccountSite {
  explicit AccountSite(std::string keys) {
    server.setScript([this, keys](const LoopbackServer::Request& r, size_t) {
      const std::string to = "/devices/recoverykey?refd=127.0.0.1:" + std::to_string(server.port());
      LoopbackServer::Reply reply(200, r.path.find("?refd=") != std::string::npos
                                           ? keys
                                           : "<html><head><script>location.replace(\"" + to +
                                                 "\");</script></head><body>Sign in</body></html>");
      reply.contentType = "text/html";
      return reply;
    });
  }
  std::string site() const { return "http://127.0.0.1:" + std::to_string(server.port()); }
  LoopbackServer server;
};

const std::string kKeysPage = "<html><body><p><span class=\"id\">Laptop</span></p><div>"
                              "<span class=\"k row\">Laptop</span><span class=\"k row\">" + kId.substr(0, 8) +
                              "</span><span class=\"k row\">" + kKey + "</span></div></body></html>";

TEST(KeyFinderOnline, TheAccountSitesKeyForTheVolumeUnlocksAndOtherPagesFail) {
  struct Case {
    const char* what;
    std::string page;
    S outcome;
  };
  const std::string otherKey = "111111-222222-333333-444444-555555-666666-777777-888888";
  for (const Case& c : {Case{"the volume's key", kKeysPage, S::webSuccess},
                        Case{"another volume's key",
                             "<html><body><span class=\"k\">ABCDEF01</span><span class=\"k\">" + otherKey +
                                 "</span></body></html>",
                             S::failed},
                        Case{"no key at all", "<html><body><span>Sign in</span></body></html>", S::failed}}) {
    AccountSite account(c.page);
    KeyFinder k(true, {}, account.site());
    k.find();  // nothing on the volumes: on to the online page
    ASSERT_EQ(k.page->status(), S::webFinding) << c.what;
    ASSERT_TRUE(waitUntil([&] { return k.page->status() != S::webFinding; })) << c.what;
    settle();
    EXPECT_EQ(k.page->status(), c.outcome) << c.what;
    const auto requests = account.server.requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/devices/recoverykey");
    if (c.outcome != S::webSuccess) continue;
    EXPECT_EQ(k.page->webSuccessView()->recoveryKeyButton()->customTitle().toStdString(), kKey);
    click(k.page->unlockItButton());
    ASSERT_EQ(k.manager->mounted.size(), 1u);
    EXPECT_EQ(k.manager->mounted[0].recoveryKey, kKey);
  }
}

TEST(KeyFinderOnline, AScriptErrorLeavesThePageWaitingWithNothingRecorded) {
  AccountSite account("<html><head><script>document.querySelectorAll = function () { throw new Error('no'); };"
                      "</script></head><body><span class=\"k\">" + kKey + "</span></body></html>");
  KeyFinder k(true, {}, account.site());
  // Sees what the online panel tells the page, and passes it on.
  struct Spy : QObject, BitLockerKeyFinderWebViewDelegate {
    void runJavaScriptError() override {
      ++errors;
      page->runJavaScriptError();
    }
    void findRecoveryKey(const QString& key) override { page->findRecoveryKey(key); }
    void webPageFailed(const QString& reason) override { page->webPageFailed(reason); }
    BitLockerKeyFinderViewController* page = nullptr;
    int errors = 0;
  } spy;
  spy.page = k.page;
  k.page->finderWebView()->setDelegate(&spy);
  k.find();
  ASSERT_TRUE(waitUntil([&] { return spy.errors > 0; }));
  settle();
  EXPECT_EQ(k.page->status(), S::webFinding);
  EXPECT_FALSE(k.page->holdsKey());
  EXPECT_TRUE(k.manager->mounted.empty());
}

TEST(KeyFinderOnline, WhereTheEngineCannotRunThePageSaysWhyInsteadOfCrashing) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root meets the engine's sandbox refusal";
  const QByteArray saved = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
  qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
  KeyFinder k(true, {}, "http://127.0.0.1:9");
  k.find();
  ASSERT_TRUE(waitUntil([&] { return k.page->status() == S::failed; }));
  settle();
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", saved);
  EXPECT_EQ(k.page->shownView(), k.page->failedView());
  EXPECT_TRUE(k.page->failedView()->label()->text().contains("root"));
  EXPECT_EQ(k.button(), k.page->cancelButton());
}

}  // namespace
