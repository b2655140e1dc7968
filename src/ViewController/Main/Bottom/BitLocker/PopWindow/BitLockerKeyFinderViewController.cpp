#include "ViewController/Main/Bottom/BitLocker/PopWindow/BitLockerKeyFinderViewController.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "Shared/AppConstants.h"
#include "Shared/NotificationNames.h"
#include "Shared/SharedEnums.h"
#include "Shared/StepJump.h"
#include "Shared/UserInfoKeys.h"
#include "Extension/AttributedText.h"
#include "Extension/ColorExtension.h"
#include "Extension/FontExtension.h"
#include "Extension/Localize.h"
#include "Extension/ViewExtension.h"
#include "Kit/Bundle.h"
#include "Kit/Nib.h"
#include "Platform/SecretText.h"
#include "Tools/ByteFormat.h"
#include "View/BorderButton.h"
#include "View/HoverButton.h"
#include "View/TaskStopAnimationView.h"
#include "ViewController/Alert/ErrorAlertViewController.h"
#include "ViewController/Alert/SheetPresenter.h"
#include "ViewController/Main/Bottom/BitLocker/BitLockerKeyFileFindManager/BitLockerKeyFileFindThread.h"
#include "ViewController/Main/Bottom/BitLocker/PopWindow/BitLockerKeyFinderPanels.h"
#include "ViewController/Main/Bottom/BitLocker/PopWindow/BitLockerPopWinContainerViewController.h"
#include "ViewController/Main/Top/Child/DiskFunctionEntrance/EntranceBitLockerManager.h"

namespace {

using State = BitLockerKeyFinderState;

constexpr const char* kReadyTips =
    "We will guide you to obtain the Bitlocker recovery Key through two methods. “Local Search”and “Microsoft ID "
    "Query”.";
constexpr const char* kLocalTips = "(1/2)We are Searching locally for recovery Key through two methods.…";
constexpr const char* kOnlineTips =
    "(2/2) Please login in Microsoft Account with you Microsoft ID below,We will guide you find out your “Recovery "
    "Key”on Microsoft devices website:";
// Once a key is found the search and the account page are behind the user:
// the line names the next step, then the outcome.
constexpr const char* kFoundUnlockTips = "Recovery key found. Click “Unlock It” to unlock the volume.";
constexpr const char* kFoundTurnOffTips = "Recovery key found. Click “Turn Off” to turn off BitLocker.";
constexpr const char* kUnlockedTips = "BitLocker volume is unlocked";
constexpr int kSide = 32;
constexpr int kPanelTop = 159;
constexpr int kPanelHeight = 338;
constexpr int kButtonWidth = 109;
constexpr int kButtonHeight = 28;
constexpr int kButtonBottom = 30;
constexpr int kComboTop = 70;
constexpr int kComboHeight = 32;

QColor hex(const char* text) { return QColor(colorWithHex(text)); }

// The first four states' texts go through printf-style formatting with no
// arguments: a doubled percent sign shows as one.
QString formatted(const char* english) { return localize(english).replace(QStringLiteral("%%"), QStringLiteral("%")); }

void stylePrimary(BorderButton* b) {
  b->setFocusPolicy(Qt::NoFocus);
  b->setCornerRadius(AppConstants::radius8);
  b->setTitleFont(sfProFont(13));
  b->setTitleColor(QColor(Qt::white));
  b->setDisabledTextColor(QColor(Qt::white));
  b->setNormalBackgroundColor(hex(AppConstants::normalBlueBgHex));
  b->setDisabledBackgroundColor(hex(AppConstants::normalBlueBgHex));
  b->setBackgroundColor(hex(AppConstants::normalBlueBgHex));
  b->setHoverBackgroundColor(hex(AppConstants::hoverBlueBgHex));
  b->setPressedBackgroundColor(hex(AppConstants::pressBlueBgHex));
}

bool offered(const UIVolumeEntry& v) {
  if (v.mountPoint && !v.mountPoint->empty()) return false;
  QString fs = QString::fromStdString(v.filesystemName.value_or(std::string()));
  return fs.toLower().contains(QStringLiteral("bitlocker"));
}

void wipe(QString& secret) {
  secret.fill(QChar(0));
  secret.clear();
}

}  // namespace

BitLockerKeyFinderViewController::BitLockerKeyFinderViewController(BitLockerPopWinContainerViewController& container)
    : vc::kit::View(&container), container_(container) {
  setObjectName(QStringLiteral("BitLockerKeyFinderViewController"));
  layer().setBackgroundColor(QColor(Qt::white));
  resize(kWidth, kHeight);
  setUI();
  setVolumeCombobox();
  unlockItButton_->setCustomTitle(localize(isUnlock() ? "Unlock It" : "Turn Off"));
  finderWebView_->setDelegate(this);
  observeFindResults();
  setStatus(State::ready);
}

BitLockerKeyFinderViewController::~BitLockerKeyFinderViewController() {
  gate_->close();
  findObserver_.reset();
  if (findThread_) {
    findThread_->cancel();
    findThread_->forgetCenter();
  }
  emptySecrets();
  if (volumeListView_ && !volumeListView_->parentWidget()) delete volumeListView_;
  if (unlockConvertAnimationView_ && !unlockConvertAnimationView_->parentWidget()) delete unlockConvertAnimationView_;
}

std::shared_ptr<EntranceBitLockerRequest> BitLockerKeyFinderViewController::request() const {
  auto manager = container_.services().manager;
  return manager ? manager->currentVolumeData() : nullptr;
}

bool BitLockerKeyFinderViewController::isUnlock() const { return container_.isUnlock(); }

// --- construction -------------------------------------------------------------------

void BitLockerKeyFinderViewController::setUI() {
  const vc::kit::Bundle& bundle = vc::kit::Bundle::main();
  const QColor text = hex(AppConstants::blackColorHex);
  const int innerWidth = kWidth - 2 * kSide;
  closeButton_ = new HoverButton(bundle.image(QStringLiteral("icon_system_close_normal"), QSize(24, 24)),
                                 bundle.image(QStringLiteral("icon_system_close_hover"), QSize(24, 24)),
                                 bundle.image(QStringLiteral("icon_system_close_pressed"), QSize(24, 24)), this);
  closeButton_->setGeometry(8, 8, 12, 12);
  connect(closeButton_, &QAbstractButton::clicked, this, &BitLockerKeyFinderViewController::closeButtonClicked);

  auto label = [&](const char* english, QFont font, int top, int height) {
    auto* l = new QLabel(localize(english), this);
    l->setFont(font);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(text.name()));
    l->setGeometry(kSide, top, innerWidth, height);
    return l;
  };
  titleLabel_ = label("Bitlocker Key Finder", sfProMediumFont(13), 8, 15);
  titleLabel_->setAlignment(Qt::AlignCenter);
  volumeLabel_ = label("Bitlocker Volume", sfProMediumFont(13), 44, 17);

  comboboxView_ = new QWidget(this);
  comboboxView_->setGeometry(kSide, kComboTop, innerWidth, kComboHeight);
  setupWithBorder(comboboxView_, AppConstants::radius8, hex("#F3F8FA"), hex("#DDE5E6"), 1);
  popImageView_ = new QLabel(comboboxView_);
  popImageView_->setPixmap(QPixmap::fromImage(bundle.image(QStringLiteral("icon_speed_dropdown"), QSize(16, 16))));
  popImageView_->setGeometry(innerWidth - 8 - 16, (kComboHeight - 16) / 2, 16, 16);
  comboboxLabel_ = new QLabel(comboboxView_);
  comboboxLabel_->setFont(sfProFont(13));
  comboboxLabel_->setStyleSheet(QStringLiteral("color: %1;").arg(text.name()));
  comboboxLabel_->setGeometry(8, 0, popImageView_->x() - 8 - 8, kComboHeight);
  auto* combo = new QPushButton(comboboxView_);
  combo->setFlat(true);
  combo->setFocusPolicy(Qt::NoFocus);
  combo->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
  combo->setGeometry(comboboxView_->rect());
  comboboxButton_ = combo;
  connect(combo, &QAbstractButton::clicked, this, &BitLockerKeyFinderViewController::comboboxButtonClicked);

  tipsLabel_ = new QLabel(this);
  setStyle1(tipsLabel_);
  tipsLabel_->setWordWrap(true);
  tipsLabel_->setGeometry(kSide, 118, innerWidth, 34);
  tipsLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  vc::kit::Scheduler* scheduler = &container_.scheduler();
  readyView_ = new BitLockerKeyFinderReadyView(this);
  findingView_ = new BitLockerKeyFinderFindingView(this);
  auto makeWeb = container_.services().makeWebView;
  finderWebView_ = makeWeb ? makeWeb(this) : makeBitLockerKeyFinderWebView(this, *container_.services().defaults);
  failedView_ = new BitLockerKeyFinderFailedView(this);
  webSuccessView_ = new BitLockerKeyFinderWebSuccessView(this, scheduler);
  findSuccessView_ = new BitLockerKeyFinderFindSuccessView(this);
  for (QWidget* v : std::initializer_list<QWidget*>{readyView_, findingView_, finderWebView_, failedView_,
                                                    webSuccessView_, findSuccessView_}) {
    v->setParent(this);
    v->setGeometry(kSide, kPanelTop, innerWidth, kPanelHeight);
    v->hide();
  }

  const QRect buttonFrame(kWidth - kSide - kButtonWidth, kHeight - kButtonBottom - kButtonHeight, kButtonWidth,
                          kButtonHeight);
  auto button = [&](const char* title, bool primary) {
    auto* b = new BorderButton(this);
    b->setCustomTitle(localize(title));
    if (primary) stylePrimary(b);
    else {
      applySecondaryStyle(b, sfProFont(13));
      b->setFocusPolicy(Qt::NoFocus);
    }
    b->setGeometry(buttonFrame);
    b->hide();
    return b;
  };
  findButton_ = button("Find", true);
  cancelButton_ = button("Cancel", false);
  unlockItButton_ = button("Unlock It", true);
  doneButton_ = button("Done", true);
  connect(findButton_, &QAbstractButton::clicked, this, &BitLockerKeyFinderViewController::findButtonClicked);
  connect(cancelButton_, &QAbstractButton::clicked, this, &BitLockerKeyFinderViewController::cancelButtonClicked);
  connect(unlockItButton_, &QAbstractButton::clicked, this, &BitLockerKeyFinderViewController::unlockItButtonClicked);
  connect(doneButton_, &QAbstractButton::clicked, this, &BitLockerKeyFinderViewController::closeButtonClicked);

  volumeListView_ = vc::kit::createFromNib<ContentListView>().release();
  unlockConvertAnimationView_ = vc::kit::createFromNib<NTFSConvertAnimationView>().release();
}

void BitLockerKeyFinderViewController::setVolumeCombobox() {
  dataSource_.clear();
  auto disks = container_.services().disks ? container_.services().disks() : std::vector<UIDiskEntry>{};
  auto current = request();
  for (const UIDiskEntry& disk : disks) {
    if (!disk.isExternal) continue;
    for (const UIVolumeEntry& volume : disk.pArrVolume) {
      if (!offered(volume)) continue;
      const FormattedBytes size = formatBytes(volume.totalSize);
      const QString name = QString::fromStdString(volume.volumeName.value_or(std::string()));
      dataSource_ << QStringLiteral("%1 (%2%3,%4)")
                         .arg(name, size.value, rawValue(size.unit),
                              QString::fromStdString(disk.diskName.value_or(std::string())));
      volumeMoutPointArray_.emplace_back(volume.mountPoint.value_or(std::string()),
                                         volume.bitLockerVolumeID.value_or(std::string()));
      offered_.push_back({volume, disk.diskIdentifier.value_or(std::string()), disk.diskName.value_or(std::string())});
      if (current && current->volume == volume.volumeName.value_or(std::string()))
        listViewIndex_ = int(dataSource_.size()) - 1;
    }
  }
  if (listViewIndex_ < dataSource_.size()) comboboxLabel_->setText(dataSource_[listViewIndex_]);
}

// --- states -------------------------------------------------------------------------

void BitLockerKeyFinderViewController::setStatus(State state) {
  status_ = state;
  // Shown on the next turn, with whatever state is held by then.
  QMetaObject::invokeMethod(this, [this] { changeStatus(status_); }, Qt::QueuedConnection);
}

QWidget* BitLockerKeyFinderViewController::shownView() const {
  for (QWidget* v : std::initializer_list<QWidget*>{readyView_, findingView_, finderWebView_, failedView_,
                                                    webSuccessView_, findSuccessView_}) {
    if (!v->isHidden()) return v;
  }
  return nullptr;
}

void BitLockerKeyFinderViewController::showOnly(QWidget* view, BorderButton* button) {
  for (QWidget* v : std::initializer_list<QWidget*>{readyView_, findingView_, finderWebView_, failedView_,
                                                    webSuccessView_, findSuccessView_}) {
    v->setVisible(v == view);
  }
  if (view == finderWebView_) finderWebView_->loadWeb();
  for (BorderButton* b : {findButton_, cancelButton_, doneButton_, unlockItButton_}) b->setVisible(b == button);
}

void BitLockerKeyFinderViewController::changeStatus(State state) {
  switch (state) {
    case State::ready: showOnly(readyView_, findButton_); break;
    case State::finding: showOnly(findingView_, cancelButton_); break;
    case State::findSuccess: showOnly(findSuccessView_, unlockItButton_); break;
    case State::findUnlockSuccess: showOnly(findSuccessView_, doneButton_); break;
    case State::webFinding: showOnly(finderWebView_, cancelButton_); break;
    case State::webSuccess: showOnly(webSuccessView_, unlockItButton_); break;
    case State::webUnlockSuccess: showOnly(webSuccessView_, doneButton_); break;
    case State::failed: showOnly(failedView_, cancelButton_); break;
  }
  comboboxButton_->setEnabled(state == State::ready && isUnlock());
  switch (state) {
    case State::ready: tipsLabel_->setText(formatted(kReadyTips)); break;
    case State::finding: tipsLabel_->setText(formatted(kLocalTips)); break;
    case State::findSuccess:
    case State::webSuccess: tipsLabel_->setText(localize(isUnlock() ? kFoundUnlockTips : kFoundTurnOffTips)); break;
    case State::findUnlockSuccess:
    case State::webUnlockSuccess: tipsLabel_->setText(localize(kUnlockedTips)); break;
    case State::webFinding:
    case State::failed: tipsLabel_->setText(localize(kOnlineTips)); break;
  }
  if (state == State::findSuccess || state == State::findUnlockSuccess) findSuccessView_->setPath(recoveryFile_);
  if (state == State::webSuccess) {
    for (const auto& [id, key] : recoveryIDAndKey_) webSuccessView_->setRecoveryKey(key);
  }
}

// --- the search ---------------------------------------------------------------------

std::vector<std::string> BitLockerKeyFinderViewController::getRecoveryKeyID(const std::string& keyID) {
  return EntranceBitLockerManager::getRecoveryKeyID(keyID);
}

void BitLockerKeyFinderViewController::findButtonClicked() {
  if (findThread_ && findThread_->isExecuting()) {
    std::puts("Error:findThread is executing");
    return;
  }
  // No volume to search for: nothing can be found.
  if (listViewIndex_ < 0 || size_t(listViewIndex_) >= volumeMoutPointArray_.size()) {
    setStatus(State::failed);
    return;
  }
  // A new search replaces whatever an earlier one found.
  emptySecrets();
  const auto ids = getRecoveryKeyID(volumeMoutPointArray_[size_t(listViewIndex_)].value);
  if (auto r = request()) r->recoveryID = ids;
  findThread_ = std::make_shared<BitLockerKeyFileFindThread>(*container_.services().center, ++searches_);
  findThread_->setRecoveryKey(ids);
  findThread_->getVolumeMoutPoint(container_.services().disks ? container_.services().disks()
                                                              : std::vector<UIDiskEntry>{});
  findThread_->start();
  setStatus(State::finding);
}

// The page hears its searches' reports for its whole life, shown or not:
// a report that came while it was hidden would otherwise leave it finding.
void BitLockerKeyFinderViewController::observeFindResults() {
  std::shared_ptr<Gate> gate = gate_;
  findObserver_ = container_.services().center->addObserver(
      NotificationName::bitLockerFindResult, [gate](const vc::Notification& n) {
        const int64_t* search = n.get<int64_t>(UserInfoKey::bitlockerFindResultSearch);
        if (!search) return;
        std::optional<std::string> file;
        if (auto f = n.get<std::string>(UserInfoKey::bitlockerFindResultRecoveryFile)) file = *f;
        vc::SecretText key;
        if (auto k = n.get<vc::SecretText>(UserInfoKey::bitlockerFindResultRecoveryKey)) key = *k;
        Gate::post(gate, [s = *search, file, key](BitLockerKeyFinderViewController& page) {
          page.bitLockerFindResult(s, file, key);
        });
      });
}

void BitLockerKeyFinderViewController::bitLockerFindResult(int64_t search, const std::optional<std::string>& file,
                                                           const vc::SecretText& key) {
  if (!findThread_ || search != findThread_->search()) return;  // an earlier search's
  if (findThread_->isCancelled()) {
    setStatus(State::ready);
    return;
  }
  if (!file) {
    setStatus(State::webFinding);
    return;
  }
  recoveryFile_ = QString::fromStdString(*file);
  if (!key.empty()) recoveryFileKey_ = QString::fromStdString(key.text());
  setStatus(State::findSuccess);
}

void BitLockerKeyFinderViewController::cancelButtonClicked() {
  if (status_ == State::finding) {
    if (findThread_) findThread_->cancel();
    return;
  }
  closeButtonClicked();
}

void BitLockerKeyFinderViewController::closeButtonClicked() {
  if (isUnlock()) container_.endTask();
  container_.dismissVC();
}

void BitLockerKeyFinderViewController::emptySecrets() {
  wipe(recoveryFileKey_);
  wipe(recoveryFile_);
  for (auto& [id, key] : recoveryIDAndKey_) wipe(key);
  recoveryIDAndKey_.clear();
}

// --- the online page ----------------------------------------------------------------

namespace {

// The site lists a key under its ID, whole or as its first eight characters.
constexpr int kShortIdLength = 8;

bool namesId(const QString& element, const std::string& id) {
  if (element.isEmpty() || id.empty()) return false;
  const QString whole = QString::fromStdString(id);
  return element.compare(whole, Qt::CaseInsensitive) == 0 ||
         (whole.size() > kShortIdLength && element.compare(whole.left(kShortIdLength), Qt::CaseInsensitive) == 0);
}

// Eight groups of six digits joined by "-".
bool isRecoveryKey(const QString& text) {
  static const QRegularExpression key(QStringLiteral("^\\d{6}(?:-\\d{6}){7}$"));
  return key.match(text).hasMatch();
}

}  // namespace

std::optional<std::pair<std::string, QString>> BitLockerKeyFinderViewController::matchOnlineResult(
    const QString& result, const std::vector<std::string>& ids) {
  const QStringList elements = result.split(QString::fromLatin1(BitLockerKeyFinderWebView::kSeparator));
  for (qsizetype i = 0; i + 1 < elements.size(); ++i) {
    const QString element = elements[i].trimmed();
    const QString key = elements[i + 1].trimmed();
    if (!isRecoveryKey(key)) continue;
    for (const std::string& id : ids) {
      if (namesId(element, id)) return std::make_pair(id, key);
    }
  }
  return std::nullopt;
}

void BitLockerKeyFinderViewController::findRecoveryKey(const QString& recoveryKey) {
  auto r = request();
  if (recoveryKey.isEmpty() || !r || r->recoveryID.empty()) {
    setStatus(State::failed);
    return;
  }
  if (recoveryIDAndKey_.empty()) {
    if (auto found = matchOnlineResult(recoveryKey, r->recoveryID)) {
      recoveryIDAndKey_[found->first] = found->second;
      recoveryFileKey_ = found->second;
    }
  }
  setStatus(recoveryIDAndKey_.empty() ? State::failed : State::webSuccess);
}

void BitLockerKeyFinderViewController::webPageFailed(const QString& reason) {
  failedView_->setReason(reason);
  setStatus(State::failed);
}

// --- unlock and turn off ------------------------------------------------------------

void BitLockerKeyFinderViewController::unlockItButtonClicked() {
  if (mounting_) return;
  if (isUnlock()) unlockVolume();
  else turnOffBitLocker();
}

// The key's UTF-8 bytes go straight into the request: no unwiped copy is left.
void BitLockerKeyFinderViewController::setCredential(EntranceBitLockerRequest& request) const {
  if (recoveryFileKey_.isEmpty()) return request.setBekFile(recoveryFile_.toStdString());
  QByteArray utf8 = recoveryFileKey_.toUtf8();
  request.setRecoveryKey(std::string(utf8.constData(), size_t(utf8.size())));
  vc::wipe(utf8.data(), size_t(utf8.size()));
}

void BitLockerKeyFinderViewController::changeVolume(EntranceBitLockerRequest& request) {
  if (listViewIndex_ < 0 || size_t(listViewIndex_) >= offered_.size()) return;
  const Offered& o = offered_[size_t(listViewIndex_)];
  request.volume = o.volume.volumeName.value_or(std::string());
  request.volumeID = o.volume.diskIdentifier ? "/dev/" + *o.volume.diskIdentifier : std::string();
  request.phyDiskID = o.diskIdentifier;
  request.phyDiskName = o.diskName;
}

void BitLockerKeyFinderViewController::unlockVolume() {
  auto r = request();
  auto manager = container_.services().manager;
  if (!r || !manager) {
    failedUnlockVolume(-0x1030007);
    return;
  }
  changeVolume(*r);
  startUnlockConvertAnimation();
  setCredential(*r);
  std::shared_ptr<Gate> gate = gate_;
  const bool started = manager->mountNFS(*r, [gate](int32_t, uint64_t, int64_t value, uint32_t) {
    Gate::post(gate, [value](BitLockerKeyFinderViewController& page) { page.progressValueChange(value); });
  });
  r->clearCredentials();  // the mount task has its own copy now
  if (!started) failedUnlockVolume(-0x1030007);
}

void BitLockerKeyFinderViewController::progressValueChange(int64_t value) {
  if (value == 100) {
    stopUnlockConvertAnimation();
    setStatus(status_ == State::webSuccess ? State::webUnlockSuccess : State::findUnlockSuccess);
  } else if (value < 0) {
    failedUnlockVolume(value);
  }
}

void BitLockerKeyFinderViewController::failedUnlockVolume(int64_t value) {
  if (auto r = request()) r->errorId = value;
  stopUnlockConvertAnimation();
  SheetPresenter* presenter = container_.services().presenter;
  if (!presenter) return;
  auto* alert = new ErrorAlertViewController();
  alert->configure({vc::kit::Bundle::main().image(QStringLiteral("icon_warning"), QSize(48, 48)), localize("Error"),
                    localize("Please turn off BitLocker protection for this volume first."), localize("Close")},
                   [presenter, alert] { presenter->dismiss(alert); });
  presenter->present(alert, this);
}

void BitLockerKeyFinderViewController::startUnlockConvertAnimation() {
  mounting_ = true;
  unlockConvertAnimationView_->setParent(this);
  unlockConvertAnimationView_->setGeometry(unlockItButton_->geometry());
  unlockConvertAnimationView_->show();
  unlockConvertAnimationView_->raise();
  unlockConvertAnimationView_->startAnimation();
}

void BitLockerKeyFinderViewController::stopUnlockConvertAnimation() {
  mounting_ = false;
  unlockConvertAnimationView_->stopAnimation();
  unlockConvertAnimationView_->hide();
  unlockConvertAnimationView_->setParent(nullptr);
}

void BitLockerKeyFinderViewController::turnOffBitLocker() {
  if (auto r = request()) setCredential(*r);
  vc::NotificationCenter* center = container_.services().center;
  closeButtonClicked();
  postStepJump(NotificationName::bitLockerFunctionContainerPushVC, BitLockerStepType::BitLockerEntranceVC,
               BitLockerStepType::BitLockerConfirmVC, *center);
  center->post(NotificationName::sideBarAddMaskView);
}

// --- the volume list ----------------------------------------------------------------

void BitLockerKeyFinderViewController::comboboxButtonClicked() {
  if (!comboboxButton_->isEnabled()) return;
  if (volumeListView_->parentWidget()) hideVolumeListView();
  else showVolumeListView();
}

void BitLockerKeyFinderViewController::showVolumeListView() {
  volumeListView_->setParent(this);
  volumeListView_->setDelegate(this);
  volumeListView_->setDataSourceArray(dataSource_);
  const int rows = std::min<int>(int(dataSource_.size()), kVisibleRows);
  const QRect combo = comboboxView_->geometry();
  volumeListView_->setGeometry(combo.x(), combo.bottom() + 1 + 2, combo.width(), rows * ContentListView::kRowHeight + 10);
  volumeListView_->show();
  volumeListView_->raise();
}

void BitLockerKeyFinderViewController::hideVolumeListView() {
  if (!volumeListView_->parentWidget()) return;
  volumeListView_->hide();
  volumeListView_->setParent(nullptr);
}

void BitLockerKeyFinderViewController::clickedListViewIndex(ContentListView*, int index) {
  hideVolumeListView();
  if (index < 0 || index >= dataSource_.size()) return;
  comboboxLabel_->setText(dataSource_[index]);
  listViewIndex_ = index;
}

void BitLockerKeyFinderViewController::mousePressEvent(QMouseEvent* event) {
  vc::kit::View::mousePressEvent(event);
  hideVolumeListView();
}
