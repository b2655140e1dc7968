// BitLockerKeyFinderViewController: the BitLocker pop-up's third page, for
// a user without the volume's password or recovery key. Find searches the
// mounted volumes of external disks for the volume's key file or a saved
// recovery-key text; without a hit the page shows the online account page,
// from which the recovery key is read. With what was found, "Unlock It"
// mounts the chosen volume (unlock mode, task 14), or "Turn Off" hands the
// credential to the turn-off wizard's confirmation step (turn-off mode).
//
// States and what they show:
//   ready              the ready panel, Find; the volume list only when unlocking
//   finding            the finding panel, Cancel (stops the search; the page
//                      waits for the search's report, which leads to ready)
//   findSuccess        the file found, Unlock It / Turn Off
//   findUnlockSuccess  the file found, Done
//   webFinding         the online page (loaded anew each time), Cancel
//   webSuccess         the key read online, Unlock It / Turn Off
//   webUnlockSuccess   the key read online, Done
//   failed             nothing found (or no volume to search for), Cancel
// Every change of state is shown on the next turn of the event loop, with
// the state held then.
//
// Each search's report is tied to that search: a report of an older search
// or one that arrives after Cancel shows no result and unlocks nothing. The
// key found is a secret held only in memory; emptySecrets() wipes it, and
// the pop-up calls it when it closes.
//
// Threads: main thread only; the search and the mount report from their
// own threads through the page's gate.
#pragma once

#include <QPointer>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Kit/MainThreadGate.h"
#include "Kit/View.h"
#include "LogicalLayer/UIDiskEntry.h"
#include "Platform/NotificationCenter.h"
#include "Platform/SecretText.h"
#include "View/ContentListView.h"
#include "ViewController/Main/Bottom/BitLocker/BitLockerKeyFileFindManager/Pair.h"
#include "ViewController/Main/Bottom/BitLocker/PopWindow/BitLockerKeyFinderWebView.h"

class BitLockerKeyFileFindThread;
class BitLockerKeyFinderFailedView;
class BitLockerKeyFinderFindingView;
class BitLockerKeyFinderFindSuccessView;
class BitLockerKeyFinderReadyView;
class BitLockerKeyFinderWebSuccessView;
class BitLockerPopWinContainerViewController;
class BorderButton;
class HoverButton;
class NTFSConvertAnimationView;
class QAbstractButton;
class QLabel;
struct EntranceBitLockerRequest;

enum class BitLockerKeyFinderState { ready, finding, findSuccess, findUnlockSuccess, webFinding, webSuccess, webUnlockSuccess, failed };

class BitLockerKeyFinderViewController : public vc::kit::View,
                                         public ContentListViewDelegate,
                                         public BitLockerKeyFinderWebViewDelegate {
  Q_OBJECT
 public:
  static constexpr int kWidth = 920;
  static constexpr int kHeight = 571;
  static constexpr int kVisibleRows = 9;

  explicit BitLockerKeyFinderViewController(BitLockerPopWinContainerViewController& container);
  ~BitLockerKeyFinderViewController() override;

  BitLockerKeyFinderState status() const { return status_; }
  void setStatus(BitLockerKeyFinderState state);
  const QString& recoveryFile() const { return recoveryFile_; }
  bool holdsKey() const { return !recoveryFileKey_.isEmpty(); }
  const QStringList& dataSource() const { return dataSource_; }
  int listViewIndex() const { return listViewIndex_; }
  // The search running or last run; null before the first Find.
  std::shared_ptr<BitLockerKeyFileFindThread> findThread() const { return findThread_; }

  HoverButton* closeButton() const { return closeButton_; }
  QLabel* titleLabel() const { return titleLabel_; }
  QLabel* tipsLabel() const { return tipsLabel_; }
  QLabel* comboboxLabel() const { return comboboxLabel_; }
  QAbstractButton* comboboxButton() const { return comboboxButton_; }
  QWidget* comboboxView() const { return comboboxView_; }
  BorderButton* findButton() const { return findButton_; }
  BorderButton* cancelButton() const { return cancelButton_; }
  BorderButton* unlockItButton() const { return unlockItButton_; }
  BorderButton* doneButton() const { return doneButton_; }
  ContentListView* volumeListView() const { return volumeListView_; }
  NTFSConvertAnimationView* unlockConvertAnimationView() const { return unlockConvertAnimationView_; }
  BitLockerKeyFinderReadyView* readyView() const { return readyView_; }
  BitLockerKeyFinderFindingView* findingView() const { return findingView_; }
  BitLockerKeyFinderFindSuccessView* findSuccessView() const { return findSuccessView_; }
  BitLockerKeyFinderWebView* finderWebView() const { return finderWebView_; }
  BitLockerKeyFinderFailedView* failedView() const { return failedView_; }
  BitLockerKeyFinderWebSuccessView* webSuccessView() const { return webSuccessView_; }
  // The state panel on show.
  QWidget* shownView() const;

  void findButtonClicked();
  void cancelButtonClicked();
  void unlockItButtonClicked();
  void closeButtonClicked();
  void comboboxButtonClicked();

  // The volume's recovery IDs: "recovery_passphrase" of its protector-ID
  // text, whole; empty when the text cannot be read.
  static std::vector<std::string> getRecoveryKeyID(const std::string& keyID);
  // The first (ID, key) the online page's result holds for one of `ids`:
  // an element that is an ID, whole or its first eight characters (letter
  // case ignored), followed by an element in the form of a recovery key.
  // The ID returned is the one that element names. Absent when none.
  static std::optional<std::pair<std::string, QString>> matchOnlineResult(const QString& result,
                                                                         const std::vector<std::string>& ids);
  // Wipes the key found and the path, and forgets the online keys.
  void emptySecrets();

  void clickedListViewIndex(ContentListView* list, int index) override;
  void runJavaScriptError() override {}
  void findRecoveryKey(const QString& recoveryKey) override;
  void webPageFailed(const QString& reason) override;

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  struct Offered {  // one row of the volume list
    UIVolumeEntry volume;
    std::string diskIdentifier, diskName;
  };
  void setUI();
  void setVolumeCombobox();
  bool isUnlock() const;
  void changeStatus(BitLockerKeyFinderState state);
  void showOnly(QWidget* view, BorderButton* button);
  void observeFindResults();
  void bitLockerFindResult(int64_t search, const std::optional<std::string>& file, const vc::SecretText& key);
  void hideVolumeListView();
  void showVolumeListView();
  void changeVolume(EntranceBitLockerRequest& request);
  void setCredential(EntranceBitLockerRequest& request) const;
  void unlockVolume();
  void turnOffBitLocker();
  void progressValueChange(int64_t value);
  void failedUnlockVolume(int64_t value);
  void startUnlockConvertAnimation();
  void stopUnlockConvertAnimation();
  std::shared_ptr<EntranceBitLockerRequest> request() const;

  BitLockerPopWinContainerViewController& container_;
  BitLockerKeyFinderState status_ = BitLockerKeyFinderState::ready;
  std::map<std::string, QString> recoveryIDAndKey_;
  QString recoveryFile_;
  QString recoveryFileKey_;
  QStringList dataSource_;
  std::vector<Pair<std::string, std::string>> volumeMoutPointArray_;
  std::vector<Offered> offered_;
  std::shared_ptr<BitLockerKeyFileFindThread> findThread_;
  int64_t searches_ = 0;
  int listViewIndex_ = 0;
  bool mounting_ = false;

  HoverButton* closeButton_ = nullptr;
  QLabel* titleLabel_ = nullptr;
  QLabel* volumeLabel_ = nullptr;
  QWidget* comboboxView_ = nullptr;
  QLabel* tipsLabel_ = nullptr;
  BorderButton* findButton_ = nullptr;
  BorderButton* cancelButton_ = nullptr;
  BorderButton* unlockItButton_ = nullptr;
  BorderButton* doneButton_ = nullptr;
  QLabel* popImageView_ = nullptr;
  QAbstractButton* comboboxButton_ = nullptr;
  QLabel* comboboxLabel_ = nullptr;
  ContentListView* volumeListView_ = nullptr;
  NTFSConvertAnimationView* unlockConvertAnimationView_ = nullptr;
  BitLockerKeyFinderReadyView* readyView_ = nullptr;
  BitLockerKeyFinderFindingView* findingView_ = nullptr;
  BitLockerKeyFinderWebView* finderWebView_ = nullptr;
  BitLockerKeyFinderFailedView* failedView_ = nullptr;
  BitLockerKeyFinderWebSuccessView* webSuccessView_ = nullptr;
  BitLockerKeyFinderFindSuccessView* findSuccessView_ = nullptr;

  vc::ObserverToken findObserver_;
  using Gate = vc::kit::MainThreadGate<BitLockerKeyFinderViewController>;
  std::shared_ptr<Gate> gate_ = std::make_shared<Gate>(this);
};
