/*
 * Builds the speed-test page's widgets, styles them and keeps their texts in step with the
 * interface language. The constructor settles the environment and the engine, then creates the
 * views before styling them, because setupUI dereferences every widget it touches. Showing the
 * page refreshes its texts and subscribes to language and disk notifications; hiding it drops the
 * subscriptions. hasData_ records, by step and metric, which result cells hold a value, so a
 * language change can retranslate the placeholders and leave results alone. Engine work leaves
 * through onEngine on a serial queue, and work for the page comes back through onMain.
 */
#include "ViewController/Main/Bottom/SpeedTest/VC/SpeedTestViewController.h"

#include <QMouseEvent>
#include <QPushButton>
#include <QThread>

#include "Shared/AppConstants.h"
#include "Shared/Defaults.h"
#include "Shared/DefaultsKeys.h"
#include "Shared/NotificationNames.h"
#include "Extension/ColorExtension.h"
#include "Extension/FontExtension.h"
#include "Extension/ImageExtension.h"
#include "Extension/Localize.h"
#include "Extension/ViewExtension.h"
#include "Kit/Bundle.h"
#include "Tools/TextHelper.h"
#include "View/BuyButton.h"
#include "View/CanTruncatedTextField.h"
#include "View/HighLightButton.h"
#include "View/SelectPackageButton.h"
#include "View/TaskStopAnimationView.h"
#include "ViewController/Alert/AlertViewController.h"
#include "ViewController/Alert/SheetPresenter.h"
#include "ViewController/Main/Bottom/SpeedTest/View/SpeedTestDataBgView.h"
#include "ViewController/Main/Bottom/SpeedTest/View/SpeedTestDataTextField.h"
#include "ViewController/Main/Bottom/SpeedTest/View/SpeedTestProgressView.h"
#include "ViewController/Main/Bottom/SpeedTest/VC/TestModelSettingViewController.h"
#include "ViewController/Main/Top/Model/SidebarDataFetcher.h"

namespace {

QColor hex(const char* text) { return colorWithHex(QString::fromLatin1(text)); }

// Plain text format makes Qt show the string literally, so a name or translation containing markup
// characters is not interpreted as rich text.
QLabel* makeLabel(QWidget* parent, const QRect& frame) {
  auto* label = new QLabel(parent);
  label->setGeometry(frame);
  label->setTextFormat(Qt::PlainText);
  return label;
}

// Changes just the text colour in a copy of the label's palette. Pass false for left to keep an
// alignment set earlier; the start caption depends on this to stay centred.
void styleLabel(QLabel* label, const char* colorHex, const QFont& font, bool left = true) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, hex(colorHex));
  label->setPalette(palette);
  label->setFont(font);
  if (left) label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

QImage named(const char* name, QSize size = {}) {
  return vc::kit::Bundle::main().image(QString::fromLatin1(name), size);
}

}  // namespace

// Works on a copy and fills just the members that are empty, so a caller can replace one service
// and keep the defaults for the rest. deviceModule, chooseFolder, openFile and showSettings are
// not filled here; code that uses them has to test for empty first, since calling an empty
// std::function throws. The pointers are borrowed and must outlive the page, whose destructor
// still uses the presenter.
SpeedTestEnvironment SpeedTestEnvironment::resolved() const {
  SpeedTestEnvironment env = *this;
  if (!env.center) env.center = &vc::NotificationCenter::defaultCenter();
  if (!env.defaults) env.defaults = &Defaults::standard();
  if (!env.presenter) env.presenter = &SheetPresenter::shared();
  if (!env.diskList) env.diskList = [] { return SidebarDataFetcher::shared()->getLatestDiskEntry(); };
  if (!env.makeCore) env.makeCore = [] { return std::make_unique<DiskPerfCore>(); };
  return env;
}

// guard_ is ready before the body runs, so work can be queued to the page from the start. The
// lists and the stop animation are released from their smart pointers and given a Qt parent, which
// then deletes them with the page.
SpeedTestViewController::SpeedTestViewController(const SpeedTestEnvironment& environment, QWidget* parent)
    : vc::kit::View(parent), env_(environment.resolved()), guard_(std::make_shared<Guard>(this)) {
  diskCore_ = env_.makeCore();
  for (ContentListView*& list : lists_) {
    list = vc::kit::createFromNib<ContentListView>().release();
    list->setParent(this);
    // An explicit hide is needed: Qt shows child widgets together with their parent unless they
    // were hidden by a call.
    list->hide();
  }
  taskStopAnimationView_ = vc::kit::createFromNib<TaskStopAnimationView>().release();
  taskStopAnimationView_->setParent(this);
  taskStopAnimationView_->hide();
  buildViews();
  setupUI();
}

// The order matters. The guard closes first, so work still queued for the page is dropped, and the
// observers go while the members are still alive. The engine then moves into a last job on its own
// queue; earlier jobs hold their own references and finish before it. diskCore_ is null from that
// point on.
SpeedTestViewController::~SpeedTestViewController() {
  guard_->close();
  // A QPointer to the page is not yet null while this destructor runs, so the language observer
  // has to be removed explicitly to keep it from reaching a half-destroyed page.
  observers_.clear();
  if (stopSpeedAlertVC_) env_.presenter->dismiss(stopSpeedAlertVC_);
  // The engine stops its run as it goes; the application must not stay busy.
  if (isSpeedTesting_) freeApplication();
  // The engine joins its threads as it goes: on its queue, not here.
  engineQueue_->async([queue = engineQueue_, core = std::move(diskCore_)]() mutable { core.reset(); });
  settingsWindow_.reset();
}

// Jobs run one after another, off the main thread. A job must not touch the page directly, since
// the page may be gone by the time it runs; anything it has for the page should go through onMain
// with a copy of the guard.
void SpeedTestViewController::onEngine(std::function<void(DiskPerfCore&)> job) {
  // The job holds the queue and the engine, so the page going never waits for it.
  engineQueue_->async([queue = engineQueue_, core = diskCore_, job = std::move(job)] { job(*core); });
}

// Static and given the guard instead of the page, so that a callback on another thread can call it
// without holding a pointer to a page that may already be destroyed.
void SpeedTestViewController::onMain(const std::shared_ptr<Guard>& guard,
                                     std::function<void(SpeedTestViewController&)> job) {
  Guard::post(guard, std::move(job));
}

// The lookup happens at the call, with the language held in the page's defaults at that time. A
// text already shown therefore stays in the old language until changeTextDisplay sets it again.
QString SpeedTestViewController::text(const char* english) const {
  return localize(QString::fromUtf8(english), *env_.defaults, vc::kit::Bundle::main());
}

// ---- the views (the page's interface file) ------------------------------------------

void SpeedTestViewController::buildViews() {
  resize(kWidth, kHeight);
  setBackGroundColor(this, QColor(Qt::white));
  titleLabel_ = makeLabel(this, QRect(kMargin, 36, kWidth - 2 * kMargin, 36));
  subTitleLabel_ = makeLabel(this, QRect(kMargin, 78, kWidth - 2 * kMargin, 20));
  buildSettingsArea();
  buildStartArea();
  buildResultGrid();

  settingsButton_ = new SelectPackageButton(this);
  // The width of 100 is provisional; setupBottomButtons resizes the button to fit its translated
  // title.
  settingsButton_->setGeometry(kMargin, kBottomTop, 100, kBottomHeight);
  connect(settingsButton_, &QAbstractButton::clicked, this, [this] { settingsButtonClicked(); });
  saveReportsButton_ = new HighLightButton(this);
  // Placed from the right edge: 940 - 32 - 136 puts it at x = 772, ending on the right margin at
  // 908.
  saveReportsButton_->setGeometry(kWidth - kMargin - kSaveWidth, kBottomTop, kSaveWidth, kBottomHeight);
  connect(saveReportsButton_, &QAbstractButton::clicked, this, [this] { saveReportsButtonClicked(); });
}

QPixmap SpeedTestViewController::arrowPixmap() {
  return QPixmap::fromImage(named("icon_speed_dropdown", QSize(16, 16)));
}

// The index i is the slot number shared by bgViews_, settingButtons_, lists_ and listOpen_: 0 is
// the test driver, 1 the test data, 2 the block size. Keep these arrays in the same order. With a
// height of 64 and a gap of 12, the panels start at y = 128, 204 and 280.
void SpeedTestViewController::buildSettingsArea() {
  for (int i = 0; i < 3; ++i) {
    auto* panel = new vc::kit::View(this);
    panel->setGeometry(kMargin, kPanelTop + i * (kPanelHeight + kPanelGap), kPanelWidth, kPanelHeight);
    bgViews_[size_t(i)] = panel;
    // Caption and value are 540 - 64 = 476 wide and end at x = 492, clear of the arrow, which
    // starts at 504.
    settingCaptions_[size_t(i)] = makeLabel(panel, QRect(16, 10, kPanelWidth - 64, 18));
    auto* arrow = makeLabel(panel, QRect(kPanelWidth - 36, (kPanelHeight - 16) / 2, 16, 16));
    arrow->setPixmap(arrowPixmap());
    // The whole panel opens its list; the button lies over it, drawing nothing.
    auto* button = new QPushButton(panel);
    button->setGeometry(panel->rect());
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    settingButtons_[size_t(i)] = button;
    // The three buttons share one handler, which receives the clicked button so that it can tell
    // the slots apart.
    connect(button, &QPushButton::clicked, this, [this, button] { buttonClicked(button); });
  }
  testDriverValueLabel_ = new CanTruncatedTextField(bgViews_[0]);
  testDriverValueLabel_->setGeometry(16, 32, kPanelWidth - 64, 22);
  testDataValueLabel_ = makeLabel(bgViews_[1], QRect(16, 32, kPanelWidth - 64, 22));
  blockSizeValueLabel_ = makeLabel(bgViews_[2], QRect(16, 32, kPanelWidth - 64, 22));
  for (QWidget* label : std::initializer_list<QWidget*>{testDriverValueLabel_, testDataValueLabel_, blockSizeValueLabel_})
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The value labels were created after the buttons and would otherwise be stacked above them;
  // raising the buttons keeps the whole panel clickable.
  for (QPushButton* button : settingButtons_) button->raise();
}

void SpeedTestViewController::buildStartArea() {
  // The area starts at 32 + 540 + 28 = 600 and is 308 wide and 216 high, as tall as the three
  // panels with their gaps. The ring of 180 is centred in it at (64, 18), and the button of 140
  // sits 20 further in on each side, at (84, 38).
  const int left = kMargin + kPanelWidth + 28;
  const int areaHeight = 3 * kPanelHeight + 2 * kPanelGap;
  rightBgView_ = new vc::kit::View(this);
  rightBgView_->setGeometry(left, kPanelTop, kWidth - kMargin - left, areaHeight);
  const int ringX = (rightBgView_->width() - kRingSide) / 2;
  const int ringY = (areaHeight - kRingSide) / 2;
  animationImageView_ = new vc::kit::ImageView(rightBgView_);
  animationImageView_->setGeometry(ringX, ringY, kRingSide, kRingSide);
  startButton_ = new BuyButton(rightBgView_);
  const int inset = (kRingSide - kButtonSide) / 2;
  startButton_->setGeometry(ringX + inset, ringY + inset, kButtonSide, kButtonSide);
  startLabel_ = makeLabel(rightBgView_, QRect(ringX + (kRingSide - 130) / 2, ringY + kRingSide / 2 - 24, 130, 40));
  startLabel_->setAlignment(Qt::AlignCenter);
  // The caption lies over the start button, so it must let mouse events through or clicks on the
  // text would not start a test.
  startLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
  connect(startButton_, &QAbstractButton::clicked, this, [this] { startButtonClicked(); });
  configureStartButton();
}

void SpeedTestViewController::buildResultGrid() {
  const int left = kMargin + kHeadingWidth;
  // Four columns share what remains after the headings and three gaps: (940 - 32 - 144 - 30) / 4 =
  // 183, with the half pixel dropped. The columns start at x = 144, 337, 530 and 723, and the last
  // ends at 906, two pixels short of the margin.
  const int cellWidth = (kWidth - kMargin - left - 3 * kCellGap) / 4;
  // Steps count from 1, as in the engine's numbering, while the arrays count from 0; hence step -
  // 1 in each index.
  for (int step = 1; step <= 4; ++step) {
    const int x = left + (step - 1) * (cellWidth + kCellGap);
    columnLabels_[size_t(step - 1)] = makeLabel(this, QRect(x, kGridTop, cellWidth, 18));
    for (int m = speed; m <= delay; ++m) {
      // The 26 leaves room for the column heading. Rows start at y = 426, 492 and 558, and the
      // same formula places the row headings below, so change both together.
      const int y = kGridTop + 26 + m * (kCellHeight + kCellGap);
      Cell& cell = cells_[size_t(step - 1)][size_t(m)];
      cell.panel = new SpeedTestDataBgView(this);
      cell.panel->setGeometry(x, y, cellWidth, kCellHeight);
      cell.bar = new SpeedTestProgressView(QRect(0, 0, cellWidth, kCellHeight), cell.panel);
      cell.text = new SpeedTestDataTextField(cell.panel);
      cell.text->setGeometry(14, 0, cellWidth - 28, kCellHeight);
    }
  }
  for (int m = speed; m <= delay; ++m) {
    const int y = kGridTop + 26 + m * (kCellHeight + kCellGap);
    rowLabels_[size_t(m)] = makeLabel(this, QRect(kMargin, y + 7, kHeadingWidth - 8, 22));
    unitLabels_[size_t(m)] = makeLabel(this, QRect(kMargin, y + 31, kHeadingWidth - 8, 18));
  }
}

void SpeedTestViewController::configureStartButton() {
  bevelWithRadius(startButton_, 8);
  startButton_->titleFont = sfProFont(13);
  startButton_->normalTitleColor = QColor(Qt::white);
  startButton_->disabledTitleColor = QColor(Qt::white);
  // The button's own title stays empty because startLabel_ carries the caption.
  startButton_->setCustomTitle(QString());
  startButton_->setStateImages(named("icon_start_normal"), named("icon_start_hover"), named("icon_start_press"),
                               named("icon_start_normal"));
  startButton_->setEnabled(true);
}

// ---- styling, once -------------------------------------------------------------------

void SpeedTestViewController::setupUI() {
  styleLabel(titleLabel_, AppConstants::blackColorHex, sfProBoldFont(28));
  styleLabel(subTitleLabel_, AppConstants::grayColorHex, sfProFont(14));
  for (vc::kit::View* panel : bgViews_) setupWithBorder(panel, 8, hex(bgColorHex), hex(borderColorHex), 1);
  for (QLabel* caption : settingCaptions_) styleLabel(caption, AppConstants::blackColorHex, sfProMediumFont(13));
  testDriverValueLabel_->setCustomFont(sfProFont(13));
  testDriverValueLabel_->setCustomTextColor(hex(AppConstants::blackColorHex));
  testDriverValueLabel_->setCustomAlignment(Qt::AlignLeft);
  styleLabel(testDataValueLabel_, AppConstants::blackColorHex, sfProFont(13));
  styleLabel(blockSizeValueLabel_, AppConstants::blackColorHex, sfProFont(13));
  // Alignment is left untouched here; the default would undo the centring set in buildStartArea.
  styleLabel(startLabel_, startTextColorHex, sfProBoldFont(30), false);
  for (QLabel* label : columnLabels_) styleLabel(label, AppConstants::grayColorHex, sfProMediumFont(13));
  for (QLabel* label : rowLabels_) styleLabel(label, AppConstants::blackColorHex, sfProBoldFont(16));
  for (QLabel* label : unitLabels_) styleLabel(label, AppConstants::grayColorHex, sfProMediumFont(13));
  for (int step = 1; step <= 4; ++step) {
    // Steps 1 and 2 are the reads and get the green colours; 3 and 4 are the writes and get the
    // blue ones.
    const bool read = step <= 2;
    for (int m = speed; m <= delay; ++m) {
      const Cell& cell = cells_[size_t(step - 1)][size_t(m)];
      cell.panel->setHasDataBgColor(hex(read ? lightGreenColorHex : lightBlueColorHex));
      cell.panel->setNoDataBgColor(hex(lightGrayColorHex));
      cell.panel->setHasData(hasData_[size_t(step - 1)][size_t(m)]);
      bevelWithRadii(cell.panel, {{MaskCorner::topLeft, 6},
                                  {MaskCorner::topRight, 6},
                                  {MaskCorner::bottomRight, 24},
                                  {MaskCorner::bottomLeft, 6}});
      cell.bar->setBgColor(Qt::transparent);
      cell.bar->setProgressColor(hex(read ? darkGreenColorHex : darkBlueColorHex));
      bevelWithRadius(cell.bar, 6);
      cell.text->setHasDataTextColor(hex(read ? readValueTextColorHex : writeValueTextColorHex));
      cell.text->setHasDataFont(sfProBoldFont(20));
      cell.text->setNoDataTextColor(hex(noDataValueTextColorHex));
      // A starting size; changeTextDisplay replaces this font with one sized for the language,
      // while the font for real values stays at 20.
      cell.text->setNoDataFont(sfProBoldFont(20));
      cell.text->setHasData(hasData_[size_t(step - 1)][size_t(m)]);
      cell.text->setStringValue(text(noDataStr));
      cell.text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
  }
  // The labels and the stored choices must start from the same strings, since testDataLength_ and
  // blockSizeDataLength_ hold the selection that the page reports.
  const QString& data = SpeedTestModel::testDataSizes()[SpeedTestModel::kDefaultTestDataIndex];
  const QString& block = SpeedTestModel::blockSizes()[SpeedTestModel::kDefaultBlockSizeIndex];
  testDataValueLabel_->setText(data);
  blockSizeValueLabel_->setText(block);
  testDataLength_ = data;
  blockSizeDataLength_ = block;
  // Hidden at first because no run has produced a report yet. setupBottomButtons enables the
  // button but does not show it.
  saveReportsButton_->hide();
  currentVolumeEntry_.reset();
  showAnimationImage(SpeedTestModel::getAnimationImageName(0));
}

// ---- appearance, texts and languages -------------------------------------------------

void SpeedTestViewController::showEvent(QShowEvent* event) {
  vc::kit::View::showEvent(event);
  // Qt also sends show events when a minimised window is restored. The flag keeps those from
  // subscribing a second time.
  if (!appeared_) viewWillAppear();
}

void SpeedTestViewController::hideEvent(QHideEvent* event) {
  vc::kit::View::hideEvent(event);
  // A spontaneous hide comes from the window system, for example on minimising. The page then
  // keeps its subscriptions; a hide by the application ends them.
  if (appeared_ && !event->spontaneous()) viewWillDisappear();
}

// Call this once per appearance: it does not test appeared_ itself, and a second call would add
// another pair of observers. The texts are refreshed at once because language and disk changes go
// unnoticed while the page is hidden.
void SpeedTestViewController::viewWillAppear() {
  appeared_ = true;
  changeTextDisplay();
  QPointer<SpeedTestViewController> self(this);
  observers_.push_back(env_.center->addObserver(NotificationName::languageChanged, [self](const vc::Notification&) {
    // A notification posted on another thread is ignored, not queued, because widgets may be
    // changed only on their own thread.
    if (self && QThread::currentThread() == self->thread()) self->changeTextDisplay();
  }));
  // Posted on the device monitor's thread too: the list is read there and
  // the page changes only on the main queue.
  std::shared_ptr<Guard> guard = guard_;
  // The observer captures copies of the guard and the fetcher, so it reads no page member on the
  // posting thread.
  std::function<std::vector<UIDiskEntry>()> diskList = env_.diskList;
  observers_.push_back(env_.center->addObserver(NotificationName::diskChanged, [guard, diskList](const vc::Notification&) {
    std::vector<UIDiskEntry> disks = diskList();
    onMain(guard, [disks = std::move(disks)](SpeedTestViewController& page) { page.refreshVolumes(disks); });
  }));
}

// Ends just the subscriptions. A run under way goes on, and its queued work still reaches the
// page, since the guard is closed only in the destructor.
void SpeedTestViewController::viewWillDisappear() {
  appeared_ = false;
  observers_.clear();
}

// Safe to repeat at any point of a run: it touches neither finished values nor the caption of a
// running test. It also rereads the disks, so the volume list is renewed on each appearance and
// language change.
void SpeedTestViewController::changeTextDisplay() {
  const QString language = env_.defaults->get(DefaultsKeys::currentLanguageCode);
  const int valueSize = SpeedTestModel::valueTextFontSize(language);
  for (auto& column : cells_)
    for (Cell& cell : column) cell.text->setNoDataFont(sfProBoldFont(valueSize));
  getLatestAllDisk();
  titleLabel_->setText(text("Speed Test"));
  subTitleLabel_->setText(text("Test your disk speed, understand your disk performance, and maximize its utilization"));
  static const char* const kRows[] = {"Speed", "IO", "Delay"};
  static const char* const kUnits[] = {"MB/s", "Times/s", "ms"};
  // Just the speed heading changes its size with the language; the other two keep the 16 set in
  // setupUI.
  rowLabels_[speed]->setFont(sfProBoldFont(SpeedTestModel::speedLabelFontSize(language)));
  // kRows and kUnits are indexed by Metric, so their order has to follow that enum.
  for (int m = speed; m <= delay; ++m) {
    rowLabels_[size_t(m)]->setText(text(kRows[m]));
    rowLabels_[size_t(m)]->setToolTip(text(kRows[m]));
    unitLabels_[size_t(m)]->setText(text(kUnits[m]));
  }
  static const char* const kSteps[] = {"Sequential Read", "Random Read", "Sequential Write", "Random Write"};
  for (size_t i = 0; i < 4; ++i) columnLabels_[i]->setText(text(kSteps[i]));
  // During a run the caption shows the run's state, not the idle text.
  if (!isSpeedTesting_) setStartCaption(text(startStr));
  settingCaptions_[0]->setText(text("Test driver"));
  settingCaptions_[1]->setText(text("Test data"));
  settingCaptions_[2]->setText(text("Block size"));
  // Retranslates the placeholder in cells without data and leaves measured values as they are.
  valueLabelDisplay(text(noDataStr));
  setupBottomButtons();
}

void SpeedTestViewController::setStartLabelFontSize(const QString& caption) {
  startLabel_->setFont(sfProBoldFont(SpeedTestModel::startLabelFontSize(caption)));
}

// The font size depends on the caption, so text and font are set together; changing the text alone
// could leave a size chosen for another caption.
void SpeedTestViewController::setStartCaption(const QString& caption) {
  startLabel_->setText(caption);
  setStartLabelFontSize(caption);
}

void SpeedTestViewController::showAnimationImage(const QString& name) {
  animationImageName_ = name;
  animationImageView_->setImage(vc::kit::Bundle::main().image(name, QSize(kRingSide, kRingSide)));
}

void SpeedTestViewController::setupBottomButtons() {
  const QFont settingsFont = sfProFont(14);
  const QString settingsTitle = text(settingsButtonTitle);
  // The 44 covers the left margin of 10, the icon of 20, the spacing of 4 and 10 left over on the
  // right. A title 52.3 wide gives 53 + 44 = 97. Rounding up keeps the last letter from being cut.
  const int w = int(std::ceil(TextHelper::widthOfString(settingsTitle, settingsFont))) + 44;
  settingsButton_->resize(w, kBottomHeight);
  bevelWithRadius(settingsButton_, 6);
  // The backgrounds are drawn at the button's exact size, so they have to be made anew whenever
  // the title changes the width.
  settingsButton_->setStateImages(createImage(Qt::white, QSize(w, kBottomHeight)),
                                  createImage(hex("#EDF4F5"), QSize(w, kBottomHeight)),
                                  createImage(hex("#E0E9EB"), QSize(w, kBottomHeight)),
                                  createImage(Qt::white, QSize(w, kBottomHeight)));
  settingsButton_->normalImageName = QStringLiteral("icon_setting_normal");
  settingsButton_->disabledImageName = QStringLiteral("icon_setting_disable");
  settingsButton_->imageSize = QSize(20, 20);
  settingsButton_->titleFont = settingsFont;
  settingsButton_->normalTitleColor = hex("#057AFF");
  settingsButton_->disabledTitleColor = hex("#B4D7FF");
  settingsButton_->setCustomTitle(settingsTitle);
  settingsButton_->setSpacing(4);
  settingsButton_->setLeftMargin(10);
  // A language change during a run keeps the settings locked until it ends.
  settingsButton_->setEnabled(!isSpeedTesting_);

  bevelWithRadius(saveReportsButton_, 8);
  saveReportsButton_->setTitleFont(sfProBoldFont(13));
  saveReportsButton_->setNormalTitleColor(QColor(Qt::white));
  saveReportsButton_->setHoverTitleColor(QColor(Qt::white));
  saveReportsButton_->setNormalBackgroundColor(hex("#057AFF"));
  saveReportsButton_->setHoverBackgroundColor(hex("#3795FF"));
  saveReportsButton_->setPressedBackgroundColor(hex("#0462CC"));
  saveReportsButton_->setDisabledBackgroundColor(hex("#B4D7FF"));
  saveReportsButton_->setCustomTitle(text("Save Reports"));
  saveReportsButton_->setDisabledTextColor(QColor(Qt::white));
  saveReportsButton_->setEnabled(true);
}

// ---- the value cells -----------------------------------------------------------------

void SpeedTestViewController::showCell(int step, Metric metric, const QString& value, std::optional<double> ratio) {
  // The step must be from 1 to 4, as the arrays are indexed without a check. Step 3 with delay is
  // cells_[2][2], the sequential write column's bottom cell.
  Cell& cell = cells_[size_t(step - 1)][metric];
  bool& flag = hasData_[size_t(step - 1)][metric];
  flag = true;
  // Without a ratio the bar stays where the last update left it.
  if (ratio) cell.bar->setProgress(*ratio, false);
  cell.panel->setHasData(flag);
  cell.text->setHasData(flag);
  cell.text->setStringValue(value);
}

// Clears the widgets but not hasData_. For a full reset call resetHasDataState too; with a flag
// still true, the next valueLabelDisplay would mark the cell as filled again while it shows the
// reset text.
void SpeedTestViewController::resetAllValueLabelDisplay(const QString& value) {
  for (auto& column : cells_)
    for (Cell& cell : column) {
      cell.panel->setHasData(false);
      cell.text->setHasData(false);
      cell.text->setStringValue(value);
      cell.bar->setProgress(0, false);
    }
}

// Redraws the cells from hasData_. The given text goes only to cells whose flag is false.
void SpeedTestViewController::valueLabelDisplay(const QString& value) {
  for (size_t s = 0; s < 4; ++s)
    for (size_t m = 0; m < 3; ++m) {
      const bool flag = hasData_[s][m];
      cells_[s][m].panel->setHasData(flag);
      cells_[s][m].text->setHasData(flag);
      if (!flag) cells_[s][m].text->setStringValue(value);
    }
}

// Changes the record alone; the cells keep their look until one of the display methods runs.
void SpeedTestViewController::resetHasDataState() {
  for (auto& column : hasData_) column.fill(false);
}

void SpeedTestViewController::setupStartButtonImage(bool testing) {
  const char* prefix = testing ? "icon_stop" : "icon_start";
  // Joins prefix and state to an image name, such as icon_stop_hover while testing. The temporary
  // string lives until named has returned, so the raw pointer stays valid for the call.
  const auto image = [prefix](const char* state) { return named(qPrintable(QStringLiteral("%1_%2").arg(prefix, state))); };
  startButton_->setImage(image("normal"));
  startButton_->setStateImages(image("normal"), image("hover"), image("press"), image("normal"));
}

// Receives presses on the page itself and those its child widgets ignore; a button handles its own
// press, so that one does not arrive here. An open list is closed when the press lands outside it.
void SpeedTestViewController::mousePressEvent(QMouseEvent* event) {
  QWidget* hit = childAt(event->position().toPoint());
  for (int slot = 0; slot < 3; ++slot)
    if (listOpen_[size_t(slot)] && hit != lists_[size_t(slot)]) removeListView(slot);
  env_.center->post(NotificationName::removeSideBarMenu);
  // Accepting the event keeps Qt from passing the press on to the parent widget.
  event->accept();
}
