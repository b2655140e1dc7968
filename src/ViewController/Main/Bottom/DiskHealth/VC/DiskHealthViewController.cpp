// Construction, layout and the styling pass of the health sheet.
#include "ViewController/Main/Bottom/DiskHealth/VC/DiskHealthViewController.h"

#include <QMouseEvent>

#include "Shared/AppConstants.h"
#include "Shared/Defaults.h"
#include "Shared/InterfaceLanguage.h"
#include "Shared/NotificationNames.h"
#include "Extension/ColorExtension.h"
#include "Extension/FontExtension.h"
#include "Extension/Localize.h"
#include "Extension/ViewExtension.h"
#include "FuncLayer/LibDiskHealth/DiskHealthCore.h"
#include "Kit/Bundle.h"
#include "Kit/Layer.h"
#include "View/CanTruncatedTextField.h"
#include "View/HighLightButton.h"
#include "View/StaticTextViews.h"
#include "View/SystemCloseButton.h"
#include "ViewController/Main/Bottom/DiskHealth/View/DiskHealthLoadingView.h"
#include "ViewController/Main/Bottom/DiskHealth/View/DiskHealthNotSupportView.h"
#include "ViewController/Main/Bottom/DiskHealth/View/DiskHealthTableHeaderView.h"
#include "ViewController/Main/Bottom/DiskHealth/View/DiskHealthTableRowView.h"
#include "ViewController/Main/Bottom/DiskHealth/View/DiskHealthTableView.h"

using namespace AppConstants;

namespace {

// Frames of the sheet (top-left coordinates).
constexpr int kMargin = 30;
constexpr QRect kTitleFrame(0, 12, DiskHealthViewController::kWidth, 20);
constexpr QRect kSubTitleFrame(kMargin, 44, 600, 20);
constexpr QRect kTopFrame(kMargin, 70, DiskHealthViewController::kWidth - 2 * kMargin, 44);
constexpr int kBottomTop = 130;
// Works out to 860 by 421: 571 less the top at 130 and a margin of 20 below. The picker above ends
// at 70 + 44 = 114, which leaves a gap of 16.
constexpr QRect kBottomFrame(kMargin, kBottomTop, DiskHealthViewController::kWidth - 2 * kMargin,
                             DiskHealthViewController::kHeight - kBottomTop - 20);
constexpr int kLeftWidth = 330;
constexpr int kBoxGap = 16;
constexpr int kPickerButton = 28;
constexpr int kBlockIcon = 56;
// Detail row i starts at 108 + 32 * i, so the eighth starts at 332 and, being 20 high, ends at
// 352, inside the box height of 421.
constexpr int kDetailTop = 108;
constexpr int kDetailStep = 32;
constexpr int kCaptionWidth = 132;
// Captions span 12 to 144 and are right-aligned, values span 160 to 316, so both columns fit the
// box width of 330.
constexpr int kValueLeft = 160;
constexpr int kValueWidth = 156;

// Under step 2 when "Pendding" could not put the extension in place.
constexpr char kDriverSetupFailed[] = "The extension could not be installed.";

// The index is the row: entry i stands beside value i of the right column, so reordering these
// means reordering the values too. The building and styling loops count to 8 by hand and must
// change with the length.
const char* const kCaptions[] = {"Power on Hours", "Power on Count",  "Rotation Rate", "Total Host Writes",
                                 "Total Host Read", "Firmware", "Serial Number", "Transfer Mode"};

QColor hex(const char* h) { return colorWithHex(QString::fromLatin1(h)); }

// Callers pass the horizontal alignment only; vertical centring is added here. Starting from the
// label's own palette keeps its other colour roles.
void styleLabel(QLabel* l, const char* colour, const QFont& font, Qt::Alignment alignment = Qt::AlignLeft) {
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, hex(colour));
  l->setPalette(p);
  l->setFont(font);
  l->setAlignment(alignment | Qt::AlignVCenter);
}

void styleField(CanTruncatedTextField* f, const QFont& font, const char* colour, Qt::Alignment alignment) {
  f->setCustomFont(font);
  f->setCustomTextColor(hex(colour));
  f->setCustomAlignment(alignment);
}

// Plain text is forced because QLabel otherwise guesses the format, and a value read from a disk
// that looks like markup would be rendered as such.
QLabel* plainLabel(QWidget* parent, QRect frame) {
  auto* l = new QLabel(parent);
  l->setTextFormat(Qt::PlainText);
  l->setGeometry(frame);
  return l;
}

CanTruncatedTextField* field(QWidget* parent, QRect frame) {
  auto* f = new CanTruncatedTextField(parent);
  f->setGeometry(frame);
  return f;
}

// Takes no keyboard focus, so a click on the button does not move the focus away from where it
// was.
QPushButton* iconButton(QWidget* parent, QRect frame) {
  auto* b = new QPushButton(parent);
  b->setGeometry(frame);
  b->setFlat(true);
  b->setFocusPolicy(Qt::NoFocus);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

}  // namespace

// The defaults are filled in before anything else, since the body already uses the engine factory
// and the notification centre. The order below matters: buildViews makes the widgets that
// setupTextView, changeTextDisplay and setCloseControl then work on.
DiskHealthViewController::DiskHealthViewController(const DiskHealthEnvironment& environment, QWidget* parent)
    : SheetViewController(parent), env_(environment.withDefaults()), guard_(std::make_shared<Guard>(this)) {
  // The factory must return an engine, never null: the accessor and the destructor use it without
  // a check.
  diskHealthCore_ = env_.makeHealthCore();
  // Starts without a parent; setupUI puts it into the right box, which does not exist yet.
  diskHealthTableHeaderView_ = new DiskHealthTableHeaderView;
  // release() gives up the smart pointer's ownership; setParent on the next line makes the sheet
  // the owner, which deletes the list with its other children.
  diskListView_ = vc::kit::createFromNib<ContentListView>().release();
  diskListView_->setParent(this);
  diskListView_->hide();
  checkAccessView_ = new CheckAccessView(this);
  checkAccessView_->hide();
  diskHealthLoadingView_ = new DiskHealthLoadingView(this);
  diskHealthLoadingView_->hide();
  diskHealthNotSupportView_ = new DiskHealthNotSupportView(this);
  diskHealthNotSupportView_->hide();
  // Panels out of the view tree have no parent; the sheet keeps them.
  for (QWidget* panel : {static_cast<QWidget*>(checkAccessView_), static_cast<QWidget*>(diskHealthLoadingView_),
                         static_cast<QWidget*>(diskHealthNotSupportView_)})
    panel->setParent(nullptr);

  setPreferredContentSize({kWidth, kHeight});
  buildViews();
  setupTextView();
  changeTextDisplay();
  setCloseControl(systemCloseButton_, [this] { dismissVC(); });
  // Registered last, once the views exist, because the handler restyles and rewrites them.
  observers_.push_back(InterfaceLanguage::observeChanges(this, [this] { languageChanged(); }));
  // The observer captures a copy of the guard and not the sheet, so a notification on another
  // thread holds no pointer that could dangle. The sheet is reached only in the job that the guard
  // posts.
  std::shared_ptr<Guard> guard = guard_;
  observers_.push_back(env_.center->addObserver(NotificationName::diskChanged, [guard](const vc::Notification&) {
    // May arrive on the device monitor's thread.
    onMain(guard, [](DiskHealthViewController& self) { self.diskChanged(); });
  }));
}

DiskHealthViewController::~DiskHealthViewController() {
  // Closed first, so that jobs already posted to the main queue find the gate shut while the rest
  // is torn down. Then the sources of new jobs go: the observers, and after them the engine's
  // callbacks.
  guard_->close();
  observers_.clear();
  // The engine is a member and still lives here; it is destroyed after this body, by then without
  // callbacks into the sheet.
  diskHealthCore_->setPQuerySupportCallback(nullptr);
  diskHealthCore_->setPQuerySupportCallbackSingle(nullptr);
  diskHealthCore_->setPSmartInfoCallback(nullptr);
  // Qt deletes only children. A panel that is out of the tree at this moment has no parent and
  // would leak, while one that is in place goes with its parent.
  for (QWidget* panel : {static_cast<QWidget*>(checkAccessView_), static_cast<QWidget*>(diskHealthLoadingView_),
                         static_cast<QWidget*>(diskHealthNotSupportView_)})
    if (!panel->parent()) delete panel;
  if (!diskHealthTableHeaderView_->parent()) delete diskHealthTableHeaderView_;
}

// Static, so a callback on another thread needs only the guard and never touches a sheet that may
// be gone.
void DiskHealthViewController::onMain(const std::shared_ptr<Guard>& guard,
                                      std::function<void(DiskHealthViewController&)> job) {
  Guard::post(guard, std::move(job));
}

// The English text serves as the lookup key. Nothing is kept here, so running the display pass
// again looks every text up afresh.
QString DiskHealthViewController::text(const char* english) const {
  return localize(QString::fromUtf8(english), *env_.defaults, vc::kit::Bundle::main());
}

// Read from the widget tree itself, so there is no flag to keep in step, unlike the other two
// panels.
bool DiskHealthViewController::isLoadingViewAdded() const { return diskHealthLoadingView_->parentWidget() == this; }

// ---- the views ---------------------------------------------------------------------

void DiskHealthViewController::buildViews() {
  systemCloseButton_ = new SystemCloseButton(this);
  systemCloseButton_->setGeometry(16, 14, 14, 14);
  titleLabel_ = plainLabel(this, kTitleFrame);
  subTitleLabel_ = plainLabel(this, kSubTitleFrame);
  buildTopArea();
  // Must come before the two calls below, which use it as the parent of their boxes.
  bottomBgView_ = new vc::kit::View(this);
  bottomBgView_->setGeometry(kBottomFrame);
  buildBottomLeft();
  buildBottomRight();
}

void DiskHealthViewController::buildTopArea() {
  topBgView_ = new vc::kit::View(this);
  topBgView_->setGeometry(kTopFrame);
  const int w = kTopFrame.width();
  const int buttonTop = (kTopFrame.height() - kPickerButton) / 2;
  // The width is 860 - 16 - 56 - 28 = 760, so the label ends at 776. The refresh button follows at
  // 788 to 816 and the arrow at 824 to 852, which leaves 8 at the right edge.
  currentDiskLabel_ = field(topBgView_, QRect(16, 0, w - 16 - 2 * kPickerButton - 28, kTopFrame.height()));
  currentDiskLabel_->setTextWithEllipsis(QString());
  refreshButton_ = iconButton(topBgView_, QRect(w - 2 * kPickerButton - 16, buttonTop, kPickerButton, kPickerButton));
  refreshImageView_ = new vc::kit::ImageView(refreshButton_);
  refreshImageView_->setGeometry(6, 6, 16, 16);
  refreshImageView_->setNamedImage(QStringLiteral("icon_health_refresh"), vc::kit::Bundle::main());
  // The image lies over the middle of the button; letting mouse events through makes a press there
  // reach the button.
  refreshImageView_->setAttribute(Qt::WA_TransparentForMouseEvents);
  verticalArrowButton_ = iconButton(topBgView_, QRect(w - kPickerButton - 8, buttonTop, kPickerButton, kPickerButton));
  verticalArrowButton_->setIcon(QIcon(QPixmap::fromImage(
      vc::kit::Bundle::main().image(QStringLiteral("icon_health_arrow_down"), QSize(12, 12)))));
  verticalArrowButton_->setIconSize(QSize(12, 12));
  connect(refreshButton_, &QPushButton::clicked, this, &DiskHealthViewController::refreshButtonClicked);
  connect(verticalArrowButton_, &QPushButton::clicked, this, &DiskHealthViewController::verticalArrowButtonClicked);
}

void DiskHealthViewController::buildBottomLeft() {
  bottomLeftBgView_ = new vc::kit::View(bottomBgView_);
  bottomLeftBgView_->setGeometry(0, 0, kLeftWidth, kBottomFrame.height());
  QWidget* box = bottomLeftBgView_;
  statusBgImageView_ = new vc::kit::ImageView(box);
  statusBgImageView_->setGeometry(20, 20, kBlockIcon, kBlockIcon);
  statusLabel_ = plainLabel(box, QRect(84, 22, 80, 16));
  currentStatusLabel_ = field(box, QRect(84, 39, 80, 20));
  statusPrecentLabel_ = plainLabel(box, QRect(84, 59, 80, 16));
  tempratureBgImageView_ = new vc::kit::ImageView(box);
  tempratureBgImageView_->setGeometry(170, 20, kBlockIcon, kBlockIcon);
  tempratureLabel_ = field(box, QRect(234, 22, 90, 16));
  currentTempratureLabel_ = plainLabel(box, QRect(234, 39, 90, 20));
  tempratureTypeLabel_ = field(box, QRect(234, 59, 90, 16));
  // Eight captions but only six plain values: the seventh and eighth values need other widgets and
  // are made after the loop.
  for (int i = 0; i < 8; ++i) {
    const int y = kDetailTop + i * kDetailStep;
    bottomLeftLabels_[size_t(i)] = field(box, QRect(12, y, kCaptionWidth, 20));
    if (i < 6) bottomRightLabels_[size_t(i)] = plainLabel(box, QRect(kValueLeft, y, kValueWidth, 20));
  }
  // The array holds QLabel pointers, but this slot is a CanTruncatedTextField. The static_casts to
  // that type elsewhere are valid for index 6 only, so a plain label must not be put here.
  bottomRightLabels_[6] = field(box, QRect(kValueLeft, kDetailTop + 6 * kDetailStep, kValueWidth, 20));
  bottomRightTextView8_ = new NotScrollTextView(box);
  bottomRightTextView8_->setGeometry(kValueLeft, kDetailTop + 7 * kDetailStep, kValueWidth, bottomRightTextView8Height_);
  // Before the first answer: the look of a disk not read.
  statusBgImageView_->setNamedImage(QStringLiteral("icon_status_none"), vc::kit::Bundle::main());
  tempratureBgImageView_->setNamedImage(QStringLiteral("icon_temprature_none"), vc::kit::Bundle::main());
  currentStatusLabel_->setTextWithEllipsis(QStringLiteral("--"));
  statusPrecentLabel_->setText(QStringLiteral("--"));
  currentTempratureLabel_->setText(QStringLiteral("--"));
  tempratureTypeLabel_->setTextWithEllipsis(QStringLiteral("--"));
  // Stops at 6 because the last two values are written through their own calls,
  // setTextWithEllipsis and setString.
  for (size_t i = 0; i < 6; ++i) bottomRightLabels_[i]->setText(QStringLiteral("--"));
  static_cast<CanTruncatedTextField*>(bottomRightLabels_[6])->setTextWithEllipsis(QStringLiteral("--"));
  bottomRightTextView8_->setString(QStringLiteral("--"));
}

void DiskHealthViewController::buildBottomRight() {
  bottomRightBgView_ = new vc::kit::View(bottomBgView_);
  bottomRightBgView_->setGeometry(kLeftWidth + kBoxGap, 0, kBottomFrame.width() - kLeftWidth - kBoxGap,
                                  kBottomFrame.height());
  tableView_ = new DiskHealthTableView(bottomRightBgView_);
  // Starts below the header's height and is shorter by the same amount, so the header that setupUI
  // places at the top covers no row.
  tableView_->setGeometry(0, DiskHealthTableHeaderView::kHeight, bottomRightBgView_->width(),
                          bottomRightBgView_->height() - DiskHealthTableHeaderView::kHeight);
  DiskHealthTableView::DataSource source;
  // Both callbacks read diskHealthAttributeEntries_ when they are called and keep no copy. An
  // index passed to configureRow must be below the count of that moment, as it is used unchecked.
  source.numberOfRows = [this] { return static_cast<int>(diskHealthAttributeEntries_.size()); };
  source.configureRow = [this](DiskHealthTableRowView* row, int index) {
    row->setDiskHealthData(diskHealthAttributeEntries_[size_t(index)]);
    // Set on every configuration from the index alone, so a row's colour follows its position: 0
    // is darker, 1 has the same colour as the box behind the table.
    row->layer().setBackgroundColor(hex(index % 2 == 0 ? "#E9F1F2" : "#F3F9FA"));
  };
  tableView_->setDataSource(std::move(source));
}

// ---- texts and styles ----------------------------------------------------------------

void DiskHealthViewController::setupTextView() {
  bottomRightTextView8_->setCustomAlignment(Qt::AlignLeft);
  bottomRightTextView8_->setWordWrapMode(QTextOption::WordWrap);
  bottomRightTextView8_->setFont(sfProFont(13));
  QPalette p = bottomRightTextView8_->palette();
  // The text view draws with the Text role, where the labels use WindowText.
  p.setColor(QPalette::Text, hex(blackColorHex));
  bottomRightTextView8_->setPalette(p);
}

// The one pass for texts and looks, shared by construction and language changes. It can therefore
// run many times, and whatever it calls must be repeatable.
void DiskHealthViewController::changeTextDisplay() { setupUI(); }

void DiskHealthViewController::languageChanged() { changeTextDisplay(); }

void DiskHealthViewController::setupUI() {
  // The first run moves the header into the box, which also makes the box its owner; later runs
  // find the same parent.
  diskHealthTableHeaderView_->setParent(bottomRightBgView_);
  diskHealthTableHeaderView_->setGeometry(0, 0, bottomRightBgView_->width(), DiskHealthTableHeaderView::kHeight);
  diskHealthTableHeaderView_->applyLook();
  // Needed because Qt hides a widget when its parent changes.
  diskHealthTableHeaderView_->show();
  styleControls();
  setCheckAccessViewDisplay();
}

// Writes captions and tooltips, while value labels get only font and colour. A language change
// thus leaves the values on screen in place.
void DiskHealthViewController::styleControls() {
  bottomRightBgView_->layer().setBackgroundColor(hex("#F3F9FA"));
  bevelWithRadius(bottomRightBgView_, radius8);
  styleLabel(titleLabel_, blackColorHex, sfProMediumFont(13), Qt::AlignHCenter);
  titleLabel_->setText(text("Disk Health"));
  styleLabel(subTitleLabel_, blackColorHex, sfProFont(13));
  subTitleLabel_->setText(text("Which disk do you care about"));
  setupWithBorder(topBgView_, radius8, hex("#F3F8FA"), hex("#DDE5E6"), 1);
  styleField(currentDiskLabel_, sfProFont(13), blackColorHex, Qt::AlignLeft);
  setBackGroundColor(refreshButton_, hex("#E0EAFC"));
  bevelWithRadius(refreshButton_, radius8);
  bottomLeftBgView_->layer().setBackgroundColor(hex("#F3F8FA"));
  bevelWithRadius(bottomLeftBgView_, radius8);
  styleLabel(statusLabel_, "#6E7480", sfProFont(12));
  statusLabel_->setText(text("Status"));
  statusLabel_->setToolTip(text("Status"));
  styleField(currentStatusLabel_, sfProFont(15), "#2DBD8B", Qt::AlignLeft);
  styleLabel(statusPrecentLabel_, "#29364A", sfProSemibold(12));
  styleField(tempratureLabel_, sfProFont(12), "#6E7480", Qt::AlignLeft);
  tempratureLabel_->setTextWithEllipsis(text("Temperature"));
  styleLabel(currentTempratureLabel_, "#308FFF", sfProFont(15));
  styleField(tempratureTypeLabel_, sfProSemibold(12), "#29364A", Qt::AlignLeft);
  for (size_t i = 0; i < 8; ++i) {
    styleField(bottomLeftLabels_[i], sfProFont(13), grayColorHex, Qt::AlignRight);
    bottomLeftLabels_[i]->setTextWithEllipsis(text(kCaptions[i]));
  }
  for (size_t i = 0; i < 6; ++i) styleLabel(bottomRightLabels_[i], blackColorHex, sfProFont(13));
  styleField(static_cast<CanTruncatedTextField*>(bottomRightLabels_[6]), sfProFont(13), blackColorHex, Qt::AlignLeft);
  refreshButton_->setToolTip(text("Refresh"));
}

// Keeps the flag and the label in step, so failures should be set and cleared through here. It
// also works while the panel is out of the tree: the label's state is kept until the panel is
// shown.
void DiskHealthViewController::showDriverSetupFailure(bool failed) {
  driverSetupFailed_ = failed;
  checkAccessView_->setupFailureLabel()->setVisible(failed);
}

// Fills the access and not-supported panels whether or not they are in the tree, so they are ready
// when inserted. The failure text is written too, but its visibility stays with
// showDriverSetupFailure.
void DiskHealthViewController::setCheckAccessViewDisplay() {
  CheckAccessView* v = checkAccessView_;
  v->titleLabel()->setText(
      text("To get the health data of the external disk,you need to enable the Tarnwick extension"));
  v->stepLabel1()->setText(text("Setp1"));
  v->disableSipLabel1()->setText(text("Reboot, then disable 'SIP'"));
  v->stepLabel2()->setText(text("Setp2"));
  v->enableExtensionLabel()->setText(text("Enable the extension"));
  v->followGuideButton()->setCustomTitle(text("Follow Guide"));
  v->penddingButton()->setCustomTitle(text("Pendding"));
  v->setupFailureLabel()->setText(text(kDriverSetupFailed));
  const QString message = text("Unable to obtain hardware information related to the health indicators of this disk");
  diskHealthNotSupportView_->descTextView()->setString(message);
  // Measured again on each pass, since a translation can need more or fewer lines.
  diskHealthNotSupportView_->calculateTextViewHeight(message);
}

void DiskHealthViewController::showEvent(QShowEvent* event) {
  SheetViewController::showEvent(event);
  // Runs at every show event, not just the first, so disks attached or removed while the sheet was
  // hidden are taken into account.
  getLatestAllDisk();
}
