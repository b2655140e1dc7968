// The set-up screen's parts, layout and texts.
#include "ViewController/Main/Bottom/Clone/Child/VC/CloneDiskViewController.h"

#include <QButtonGroup>
#include <QLabel>
#include <QRadioButton>

#include <cmath>

#include "Shared/AppConstants.h"
#include "Shared/Defaults.h"
#include "Shared/DefaultsKeys.h"
#include "Extension/FontExtension.h"
#include "Kit/Layer.h"
#include "Tools/ByteFormat.h"
#include "Tools/TextHelper.h"
#include "View/BorderButton.h"
#include "View/HighLightButton.h"
#include "View/PreventClickView.h"
#include "View/StaticTextViews.h"
#include "ViewController/Main/Bottom/Clone/Child/View/CloneHintViews.h"
#include "ViewController/Main/Bottom/Clone/Child/View/CloneLook.h"
#include "ViewController/Main/Bottom/Clone/Child/View/HoverClickView.h"
#include "ViewController/Main/Bottom/Clone/Child/View/SelectDiskHoverView.h"

using namespace AppConstants;

namespace {

QRect tileRectIn(QWidget* tile, QWidget* container) {
  return QRect(tile->mapTo(container, QPoint(0, 0)), tile->size());
}

}  // namespace

CloneDiskViewController::CloneDiskViewController(const CloneScreenEnvironment& env, QWidget* parent)
    : CloneStepViewController(env, parent),
      selectedSourceDiskView_(new SelectedDiskView),
      selectedDestinationDiskView_(new SelectedDiskView),
      preventClickView_(new PreventClickView),
      selectDiskHoverView_(new SelectDiskHoverView),
      leftDiskNotEnoughView_(new DiskNotEnoughView),
      rightDiskNotEnoughView_(new DiskNotEnoughView),
      osCloneTipsView_(new OSCloneTipsView) {
  // The parts not yet placed belong to the screen until they are.
  for (QWidget* w : std::initializer_list<QWidget*>{selectedSourceDiskView_, selectedDestinationDiskView_,
                                                    preventClickView_}) {
    w->setParent(this);
    w->hide();
  }
  buildParts();
  resize(940, 720);
  // viewDidLoad
  env_.defaults->set(DefaultsKeys::isSelectedDisk, false);
  setupUI();
  isShowSectorBySectorAndSmartModeButton(true);
}

CloneDiskViewController::~CloneDiskViewController() = default;

void CloneDiskViewController::buildParts() {
  titleLabel_ = new QLabel(this);
  subTitleLabel_ = new QLabel(this);
  progress1Label_ = new QLabel(this);
  progress2Label_ = new QLabel(this);
  progress3Label_ = new QLabel(this);
  progressArrow1_ = new QLabel(QStringLiteral("›"), this);
  progressArrow2_ = new QLabel(QStringLiteral("›"), this);
  for (QLabel* a : {progressArrow1_, progressArrow2_}) CloneLook::styleLabel(a, sfProFont(14), grayColorHex);
  containrtView_ = new QWidget(this);
  bottomView_ = new QWidget(this);
  modeBgView_ = new QWidget(this);
  smartModeButton_ = new QRadioButton(modeBgView_);
  sectorBySectorButton_ = new QRadioButton(modeBgView_);
  auto* group = new QButtonGroup(this);
  group->addButton(smartModeButton_);
  group->addButton(sectorBySectorButton_);
  smartModeButton_->setChecked(true);
  for (QRadioButton* b : {smartModeButton_, sectorBySectorButton_}) {
    b->setFocusPolicy(Qt::NoFocus);
    connect(b, &QRadioButton::clicked, this, [this, b] { radioButtonClicked(b); });
  }
  // The interface file's buttons, styled as they are connected.
  startButton_ = new HighLightButton(this);
  CloneLook::stylePrimary(startButton_, sfProFont(13), QStringLiteral("Start"));
  connect(startButton_, &HighLightButton::clicked, this, [this] { startButtonClicked(); });
  cancelButton_ = new BorderButton(this);
  applySecondaryStyle(cancelButton_, sfProFont(13));
  cancelButton_->setFocusPolicy(Qt::NoFocus);
  cancelButton_->setCustomTitle(QStringLiteral("Cancel"));
  cancelButton_->setEnabled(true);
  connect(cancelButton_, &BorderButton::clicked, this, [this] { cancelButtonClicked(); });
}

// ---- run-time layout ------------------------------------------------------------

void CloneDiskViewController::setupUI() {
  CloneLook::styleLabel(titleLabel_, sfProBoldFont(28), blackColorHex);
  CloneLook::styleLabel(subTitleLabel_, sfProFont(14), grayColorHex);
  CloneLook::styleLabel(progress1Label_, sfProFont(12), blackColorHex);
  CloneLook::styleLabel(progress2Label_, sfProFont(12), grayColorHex);
  CloneLook::styleLabel(progress3Label_, sfProFont(12), grayColorHex);
  selectDiskHoverView_->setParent(containrtView_);
  selectDiskHoverView_->setScheduler(env_.scheduler);
  selectDiskHoverView_->show();
  selectDiskHoverView_->onClicked = [this](SelectDiskType type) { tileClicked(type); };
  for (QWidget* w : std::initializer_list<QWidget*>{osCloneTipsView_, leftDiskNotEnoughView_, rightDiskNotEnoughView_}) {
    w->setParent(containrtView_);
    w->show();
  }
  layoutParts();
  setLeftDiskNotEnoughViewContent(QString());
  setRightDiskNotEnoughViewContent(QString());
  sourcesEnable_ = false;
  destinationEnable_ = false;
  setupBottomButtonState();
  osCloneTipsView_->hide();
  leftDiskNotEnoughView_->hide();
  rightDiskNotEnoughView_->hide();
}

void CloneDiskViewController::resizeEvent(QResizeEvent*) { layoutParts(); }

void CloneDiskViewController::layoutParts() {
  const int w = width() - 2 * kMargin;
  titleLabel_->setGeometry(kMargin, 44, w, 38);
  subTitleLabel_->setGeometry(kMargin, 88, w, 20);
  CloneLook::layoutStepRow({progress1Label_, progressArrow1_, progress2Label_, progressArrow2_, progress3Label_},
                          kMargin, 122);
  containrtView_->setGeometry(kMargin, kContainerTop, w, SelectDiskHoverView::kHeight + kWarningGap + 80);
  selectDiskHoverView_->setGeometry(0, 0, w, SelectDiskHoverView::kHeight);
  selectDiskHoverView_->layoutTiles();
  // What lies over a tile fills it.
  for (QWidget* over : std::initializer_list<QWidget*>{preventClickView_, selectedSourceDiskView_,
                                                       selectedDestinationDiskView_}) {
    if (over->parentWidget() != this) over->setGeometry(over->parentWidget()->rect());
  }
  const QRect left = tileRectIn(selectDiskHoverView_->leftView(), containrtView_);
  osCloneTipsView_->setGeometry(left.x(), left.bottom() + 1 + kWarningGap, left.width(), kHintHeight);
  placeWarning(leftDiskNotEnoughView_, selectDiskHoverView_->leftView(), leftWarningHeight_);
  placeWarning(rightDiskNotEnoughView_, selectDiskHoverView_->rightView(), rightWarningHeight_);
  // The mode buttons and the bottom buttons move down with a tall warning.
  const int shift = int(std::ceil(-bottomButtonBgBottomConstraint_));
  modeBgView_->setGeometry((width() - int(sectorBySectorBgViewWidthConstraint_)) / 2, kModeTop + shift,
                           int(sectorBySectorBgViewWidthConstraint_), 56);
  smartModeButton_->setGeometry(0, 0, int(smartModeButtonWidthConstraint_), 24);
  sectorBySectorButton_->setGeometry(0, 30, int(sectorBySectorButtonWidthConstraint_), 24);
  bottomView_->setGeometry(kMargin, std::max(kModeTop + 80, height() - kBottomFromEnd) + shift, w, kButtonHeight);
  configureBottomButton(twoButtons_, startButton_->isEnabled());
}

void CloneDiskViewController::placeWarning(DiskNotEnoughView* warning, QWidget* tile, double height) {
  const QRect t = tileRectIn(tile, containrtView_);
  warning->setGeometry(t.x(), t.bottom() + 1 + kWarningGap, t.width(), int(std::ceil(height)));
}

void CloneDiskViewController::setLeftDiskNotEnoughViewContent(const QString& string) {
  setWarningContent(leftDiskNotEnoughView_, selectDiskHoverView_->leftView(), string);
}

void CloneDiskViewController::setRightDiskNotEnoughViewContent(const QString& string) {
  setWarningContent(rightDiskNotEnoughView_, selectDiskHoverView_->rightView(), string);
}

void CloneDiskViewController::setWarningContent(DiskNotEnoughView* warning, QWidget* tile, const QString& string) {
  warning->titleTextView()->setString(string);
  double h = kWarningLineHeight;
  if (!string.isEmpty()) {
    h = TextViewHelper::calculateTextViewHeight({0, 0}, string, sfProFont(kWarningFontSize),
                                                DiskNotEnoughView::textWidth(tile->width()));
  }
  (warning == leftDiskNotEnoughView_ ? leftWarningHeight_ : rightWarningHeight_) = h;
  placeWarning(warning, tile, h);
  bottomButtonBgBottomConstraint_ = h > kWarningLineHeight ? kWarningLineHeight - h : 0;
  layoutParts();
}

// ---- bottom buttons and the destination lock --------------------------------------

void CloneDiskViewController::setupBottomButtonState() {
  const bool both = sourcesEnable_ && destinationEnable_;
  configureBottomButton(both, both);
  setupPreventClickView();
}

void CloneDiskViewController::configureBottomButton(bool showTwoButton, bool startButtonEnable) {
  twoButtons_ = showTwoButton;
  const QRect b = bottomView_->geometry();
  const int centre = b.center().x() + 1;
  startButton_->show();
  startButton_->setEnabled(startButtonEnable);
  if (showTwoButton) {
    cancelButton_->show();
    cancelButton_->setGeometry(centre - kButtonGapFromCentre - kTwoButtonWidth, b.top(), kTwoButtonWidth,
                               kButtonHeight);
    startButton_->setGeometry(centre + kButtonGapFromCentre, b.top(), kTwoButtonWidth, kButtonHeight);
  } else {
    cancelButton_->hide();
    startButton_->setGeometry(centre - kOneButtonWidth / 2, b.top(), kOneButtonWidth, kButtonHeight);
  }
}

void CloneDiskViewController::setupPreventClickView() {
  HoverClickView* tile = selectDiskHoverView_->rightView();
  if (!leftDiskEntry_) {
    preventClickView_->setParent(tile);
    preventClickView_->setGeometry(tile->rect());
    vc::kit::Layer::of(preventClickView_).setBackgroundColor(QColor(Qt::transparent));
    preventClickView_->show();
    preventClickView_->raise();
  } else if (preventClickView_->parentWidget() == tile) {
    preventClickView_->hide();
    preventClickView_->setParent(this);
    preventClickView_->hide();
  }
}

void CloneDiskViewController::isShowSectorBySectorAndSmartModeButton(bool show) {
  smartModeButton_->setVisible(show);
  sectorBySectorButton_->setVisible(show);
}

// ---- texts -------------------------------------------------------------------------

QString CloneDiskViewController::eraseMessage(const UIDiskEntry& destination) const {
  const FormattedBytes size = formatBytes(destination.diskSize);
  const QString sizeText = QStringLiteral("(%1 %2)").arg(size.value, rawValue(size.unit));
  QString message = text("All data on [%@ %@] will be permanently erased. Do you want to continue");
  message.replace(message.indexOf(QLatin1String("%@")), 2, QString::fromStdString(destination.diskName.value_or("")));
  message.replace(message.indexOf(QLatin1String("%@")), 2, sizeText);
  return message;
}

void CloneDiskViewController::changeTextDisplay() {
  if (rightDiskEntry_) alertMessageStr_ = eraseMessage(*rightDiskEntry_);
  alertOKStr_ = text("Yes");
  alertCancelStr_ = text("No");
  alertTitleStr_ = text("Warning");
  titleLabel_->setText(text("Clone"));
  subTitleLabel_->setText(text("Make a full disk backup or clone macOS to an external disk and make it bootable"));
  progress1Label_->setText(text("Select Disk"));
  progress2Label_->setText(text("Perform Cloning"));
  progress3Label_->setText(text("Done"));
  NotScrollTextView* leftTip = selectDiskHoverView_->leftTipsTextView();
  NotScrollTextView* rightTip = selectDiskHoverView_->rightTipsTextView();
  leftTip->setString(text("Click to select a source"));
  rightTip->setString(text("Click to select a destination"));
  const QFont tipFont = sfProFont(SelectDiskHoverView::kTipFontSize);
  selectDiskHoverView_->setLeftTipsTextViewConstraint(
      TextViewHelper::calculateTextViewHeight({0, 0}, leftTip->string(), tipFont, leftTip->width()) + 5);
  selectDiskHoverView_->setRightTipsTextViewConstraint(
      TextViewHelper::calculateTextViewHeight({0, 0}, rightTip->string(), tipFont, rightTip->width()) + 5);
  startButton_->setCustomTitle(text("Start"));
  cancelButton_->setCustomTitle(text("Cancel"));
  osCloneTipsView_->contentLabel()->setText(
      text("OS Cloning does not clone the data of user-created volumes to the target disk"));
  if (!rightDiskNotEnoughView_->isHidden()) setRightDiskNotEnoughViewContent(env_.text(errorInfo_));
  const QFont modeFont = sfProFont(kModeFontSize);
  for (auto [button, english, width] :
       {std::tuple{smartModeButton_, "Smart mode (Fast)", &smartModeButtonWidthConstraint_},
        std::tuple{sectorBySectorButton_, "Sector by sector (Same as source)", &sectorBySectorButtonWidthConstraint_}}) {
    const QString title = text(english);
    button->setFont(modeFont);
    QPalette p = button->palette();
    p.setColor(QPalette::WindowText, CloneLook::hex(blackColorHex));
    p.setColor(QPalette::ButtonText, CloneLook::hex(blackColorHex));
    button->setPalette(p);
    button->setText(title);
    button->setToolTip(title);
    *width = TextHelper::widthOfString(title, modeFont) + 5 + 20;
  }
  sectorBySectorBgViewWidthConstraint_ = std::max(smartModeButtonWidthConstraint_, sectorBySectorButtonWidthConstraint_);
  layoutParts();
}

void CloneDiskViewController::languageChanged() { changeTextDisplay(); }
