/*
 * Builds a fixed-size settings sheet in code and ties eight stored integers to eight drop-down
 * boxes. A slot number links everything: slot = row * 4 + step - 1, so slots 0-3 are queue sizes
 * and 4-7 worker threads, and the label, box, list, open flag and defaults key of one value share
 * that index. A click on a box opens its list, the list reports the chosen row to
 * clickedListViewIndex, and that stores the number, updates the label and sends all eight values
 * out. Presets write every slot at once and send their own event. Views must exist before styling
 * and text are applied, so the constructor order matters.
 */
#include "ViewController/Main/Bottom/SpeedTest/VC/TestModelSettingViewController.h"

#include <QMouseEvent>
#include <QThread>

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "Shared/AppConstants.h"
#include "Shared/Defaults.h"
#include "Shared/NotificationNames.h"
#include "Extension/ColorExtension.h"
#include "Extension/FontExtension.h"
#include "Extension/Localize.h"
#include "Extension/ViewExtension.h"
#include "Kit/Bundle.h"
#include "LogicalLayer/InfoLogModule/HomeInfo.h"
#include "Tools/TextHelper.h"
#include "View/BorderButton.h"
#include "View/HighLightButton.h"

namespace {

constexpr int kRowCaps[] = {4, 2};  // queue sizes, worker threads
// The order matches the panels from left to right, and each string is passed to text() for
// translation.
constexpr const char* kSteps[] = {"Sequential Read", "Random Read", "Sequential Write", "Random Write"};

QColor hex(const char* text) { return colorWithHex(QString::fromLatin1(text)); }

// The frame is in the parent's coordinates and the parent owns the label. Plain text format keeps
// Qt from reading markup into a translated string.
QLabel* makeLabel(QWidget* parent, const QRect& frame, const char* colorHex, const QFont& font) {
  auto* label = new QLabel(parent);
  label->setGeometry(frame);
  label->setTextFormat(Qt::PlainText);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, hex(colorHex));
  label->setPalette(palette);
  label->setFont(font);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  return label;
}

}  // namespace

TestModelSettingViewController::TestModelSettingViewController(Defaults& defaults, vc::NotificationCenter& center,
                                                               QWidget* parent)
    : ContentViewController(parent), defaults_(defaults), center_(center) {
  for (ContentListView*& list : lists_) {
    // release() gives up the smart pointer's ownership; the setParent call that follows makes this
    // widget the owner. The lists are children of the sheet, not of a panel, so an open one can
    // extend past its panel's edge.
    list = vc::kit::createFromNib<ContentListView>().release();
    list->setParent(this);
    list->hide();
  }
  setPreferredContentSize(QSize(kWidth, kHeight));
  resize(kWidth, kHeight);
  setBackGroundColor(this, QColor(Qt::white));
  buildViews();
  setupUI();
  changeTextDisplay();
  // The weak pointer turns null when the controller is destroyed, so a late notification does
  // nothing. One that arrives on another thread is ignored, because widgets may be touched only on
  // their own thread.
  QPointer<TestModelSettingViewController> self(this);
  languageToken_ = center_.addObserver(NotificationName::languageChanged, [self](const vc::Notification&) {
    if (self && QThread::currentThread() == self->thread()) self->changeTextDisplay();
  });
}

TestModelSettingViewController::~TestModelSettingViewController() = default;

QString TestModelSettingViewController::text(const char* english) const {
  return localize(QString::fromUtf8(english), defaults_, vc::kit::Bundle::main());
}

// Returns a reference to a static list, so it stays valid after the call. Slot 3 gives the queue
// sizes and slot 4 the thread counts.
const QStringList& TestModelSettingViewController::choices(int slot) {
  static const QStringList queue{"1", "2", "4", "8", "16", "32"};
  static const QStringList threads{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"};
  return slot < 4 ? queue : threads;
}

// Rounds the title up, adds 24 for padding and never goes below 120: a title 100.2 wide gives 101
// + 24 = 125, one 80 wide gives 104 and so 120.
int TestModelSettingViewController::defaultOptionsWidth(double titleWidth) {
  return std::max(int(std::ceil(titleWidth)) + 24, 120);
}

// The table must stay in slot order: slot 5 is workerThreadsValue2, the threads of step 2. The
// slot is not range-checked, so callers must pass 0 to 7.
const DefaultsKey<int32_t>& TestModelSettingViewController::key(int slot) {
  static const DefaultsKey<int32_t>* const keys[] = {
      &DefaultsKeys::queueSizeValue1,     &DefaultsKeys::queueSizeValue2,     &DefaultsKeys::queueSizeValue3,
      &DefaultsKeys::queueSizeValue4,     &DefaultsKeys::workerThreadsValue1, &DefaultsKeys::workerThreadsValue2,
      &DefaultsKeys::workerThreadsValue3, &DefaultsKeys::workerThreadsValue4};
  return *keys[slot];
}

// ---- the views (the sheet's interface file) --------------------------------------------

void TestModelSettingViewController::buildViews() {
  titleLabel_ = makeLabel(this, QRect(kMargin, 16, kWidth - 2 * kMargin, 20), AppConstants::blackColorHex, sfProMediumFont(13));
  // With the current constants this is (880 - 48 - 36) / 4 = 199, and the inner width is 167. The
  // fourth panel starts at 24 + 3 * 211 = 657 and ends at 856, exactly one margin from the right
  // edge.
  const int panelWidth = (kWidth - 2 * kMargin - 3 * kPanelGap) / 4;
  const int inner = panelWidth - 32;
  const QPixmap arrow = QPixmap::fromImage(vc::kit::Bundle::main().image(QStringLiteral("icon_speed_dropdown"), QSize(16, 16)));
  for (int step = 1; step <= 4; ++step) {
    auto* panel = new vc::kit::View(this);
    panel->setGeometry(kMargin + (step - 1) * (panelWidth + kPanelGap), kPanelTop, panelWidth, kPanelHeight);
    containers_[size_t(step - 1)] = panel;
    stepLabels_[size_t(step - 1)] = makeLabel(panel, QRect(16, 14, inner, 18), AppConstants::blackColorHex, sfProBoldFont(13));
    for (int row = 0; row < 2; ++row) {
      const int slot = row * 4 + step - 1;
      const int top = 46 + row * 74;
      captions_[size_t(slot)] = makeLabel(panel, QRect(16, top, inner, 18), AppConstants::grayColorHex, sfProFont(13));
      auto* box = new vc::kit::View(panel);
      box->setGeometry(16, top + 22, inner, kBoxHeight);
      boxes_[size_t(slot)] = box;
      valueLabels_[size_t(slot)] = makeLabel(box, QRect(12, 0, inner - 48, kBoxHeight), AppConstants::blackColorHex, sfProFont(13));
      auto* mark = new QLabel(box);
      mark->setGeometry(inner - 28, (kBoxHeight - 16) / 2, 16, 16);
      mark->setPixmap(arrow);
      // Created last in the box and covering all of it, the transparent button lies above the
      // value label and the arrow, so a click anywhere in the box reaches it.
      auto* button = new QPushButton(box);
      button->setGeometry(box->rect());
      button->setFlat(true);
      button->setCursor(Qt::PointingHandCursor);
      button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
      selectButtons_[size_t(slot)] = button;
      connect(button, &QPushButton::clicked, this, [this, button] { selectButtonClicked(button); });
    }
  }
  const int buttonsTop = kHeight - kMargin - kButtonHeight;
  defaultOptionsButton_ = new BorderButton(this);
  defaultOptionsButton_->setGeometry(kMargin, buttonsTop, 120, kButtonHeight);
  ssdButton_ = new BorderButton(this);
  ssdButton_->setGeometry(kMargin + 120 + 12, buttonsTop, kSsdWidth, kButtonHeight);
  okButton_ = new HighLightButton(this);
  okButton_->setGeometry(kWidth - kMargin - kOkWidth, buttonsTop, kOkWidth, kButtonHeight);
  // The list type is spelled out because the pointers have different classes and a plain braced
  // list could not deduce a common one.
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{defaultOptionsButton_, ssdButton_, okButton_})
    connect(b, &QAbstractButton::clicked, this, [this, b] { buttonClicked(b); });
}

void TestModelSettingViewController::setupUI() {
  for (int step = 1; step <= 4; ++step) {
    const bool read = step <= 2;
    QWidget* panel = containers_[size_t(step - 1)];
    setBackGroundColor(panel, hex(read ? "#E3EBE1" : "#DBE7F7"));
    bevelWithRadius(panel, 8);
    QPalette palette = stepLabels_[size_t(step - 1)]->palette();
    palette.setColor(QPalette::WindowText, hex(read ? "#216C12" : "#2F6597"));
    stepLabels_[size_t(step - 1)]->setPalette(palette);
  }
  // Boxes look the same in all panels; only the panel fill and step title differ, green for the
  // two read steps and blue for the two write steps.
  for (QWidget* box : boxes_) setupWithBorder(box, 8, QColor(Qt::white), hex("#DDE5E6"), 1);
}

void TestModelSettingViewController::changeTextDisplay() {
  titleLabel_->setText(text("Test model settings"));
  for (size_t i = 0; i < 4; ++i) stepLabels_[i]->setText(text(kSteps[i]));
  for (int slot = 0; slot < kSlots; ++slot)
    captions_[size_t(slot)]->setText(text(slot < 4 ? "Queue size" : "Worker threads"));
  // Runs on every language change too, since the button widths and positions depend on the
  // translated title.
  setupBottomButtons();
}

void TestModelSettingViewController::setupBottomButtons() {
  const QFont font = sfProMediumFont(13);
  for (BorderButton* b : {defaultOptionsButton_, ssdButton_}) {
    b->setFocusPolicy(Qt::NoFocus);
    b->setTitleFont(font);
    b->setTitleColor(hex(AppConstants::blackColorHex));
    b->setDisabledTextColor(hex("#D6D6D6"));
    b->setNormalBackgroundColor(hex("#FFFFFF"));
    b->setHoverBackgroundColor(hex("#F2F6FA"));
    b->setPressedBackgroundColor(hex("#E4E9F0"));
    b->setDisabledBackgroundColor(hex("#FFFFFF"));
    b->setBorderColor(colorWithHex(QStringLiteral("#000000"), 0.2));
    b->setBorderWidth(1);
    b->setCornerRadius(8);
    b->setCustomTitle(text(b == defaultOptionsButton_ ? "Default options" : "NVMe SSD"));
    b->setEnabled(true);
  }
  const QString title = text("Default options");
  defaultOptionsButton_->resize(defaultOptionsWidth(TextHelper::widthOfString(title, font)), kButtonHeight);
  // QRect::right() is left + width - 1, so the extra 1 makes the gap exactly 12. With a width of
  // 140 the first button spans 24 to 163 and this one starts at 176.
  ssdButton_->move(defaultOptionsButton_->geometry().right() + 1 + 12, ssdButton_->y());

  okButton_->setFocusPolicy(Qt::NoFocus);
  bevelWithRadius(okButton_, 8);
  okButton_->setTitleFont(font);
  okButton_->setNormalTitleColor(QColor(Qt::white));
  okButton_->setHoverTitleColor(QColor(Qt::white));
  okButton_->setNormalBackgroundColor(hex("#057AFF"));
  okButton_->setHoverBackgroundColor(hex("#3795FF"));
  okButton_->setPressedBackgroundColor(hex("#0462CC"));
  okButton_->setDisabledBackgroundColor(hex("#B4D7FF"));
  okButton_->setCustomTitle(text("OK"));
  okButton_->setDisabledTextColor(QColor(Qt::white));
  okButton_->setEnabled(true);
}

// ---- values ----------------------------------------------------------------------------

void TestModelSettingViewController::viewWillAppear() {
  for (int slot = 0; slot < kSlots; ++slot)
    valueLabels_[size_t(slot)]->setText(QString::asprintf("%d", defaults_.get(key(slot))));
}

void TestModelSettingViewController::clickedListViewIndex(ContentListView* list, int index) {
  for (int slot = 0; slot < kSlots; ++slot) {
    if (lists_[size_t(slot)] != list) continue;
    const QStringList& items = choices(slot);
    // The list closes before the index is checked, so an out-of-range index still dismisses it but
    // changes no value.
    removeListView(slot);
    if (index < 0 || index >= items.size()) break;
    valueLabels_[size_t(slot)]->setText(items[index]);
    bool ok = false;
    const int32_t value = items[index].toInt(&ok);
    // The fallback numbers equal those of the default preset, 8 for a queue size and 1 for a
    // thread count.
    defaults_.set(key(slot), ok ? value : (slot < 4 ? 8 : 1));
    break;
  }
  sendInfo();
}

// One handler serves the three bottom buttons and tells them apart by pointer. OK only closes the
// window, as there are no pending edits to store.
void TestModelSettingViewController::buttonClicked(QObject* sender) {
  if (sender == defaultOptionsButton_) {
    std::puts("defaultOptionsButton Clicked");
    applyPreset(8, "default");
  } else if (sender == ssdButton_) {
    std::puts("ssdButton Clicked");
    applyPreset(16, "ssd");
  } else if (sender == okButton_) {
    std::puts("okButton Clicked");
    closeWindow();
  }
  // Output to a pipe or file is usually block-buffered, so without the flush the line could appear
  // much later.
  std::fflush(stdout);
}

// Only the queue size differs between presets; worker threads become 1 in both. The type string
// goes into the event and is not stored.
void TestModelSettingViewController::applyPreset(int32_t queueSize, const char* type) {
  for (int slot = 0; slot < kSlots; ++slot) defaults_.set(key(slot), slot < 4 ? queueSize : 1);
  for (int slot = 0; slot < kSlots; ++slot)
    valueLabels_[size_t(slot)]->setText(QString::number(slot < 4 ? queueSize : 1));
  nlohmann::ordered_json attribute;
  attribute["type"] = type;
  HomeInfo::sendInfo("DizaReri", "Click_SettingDefaultValues", attribute.dump(2));
}

// Reads the values back from defaults, so a new choice must be stored before this is called. The
// ordered JSON type keeps the steps in insertion order.
void TestModelSettingViewController::sendInfo() {
  static const char* const kNames[] = {"seq_read", "rnd_read", "seq_write", "rnd_write"};
  nlohmann::ordered_json attribute;
  for (int step = 0; step < 4; ++step) {
    nlohmann::ordered_json values;
    values["queue_size"] = defaults_.get(key(step));
    values["thread_amount"] = defaults_.get(key(step + 4));
    // Each step becomes a one-element array, for example "seq_read": [{"queue_size": 16,
    // "thread_amount": 1}].
    attribute[kNames[step]] = nlohmann::ordered_json::array({values});
  }
  HomeInfo::sendInfo("DizaReri", "Click_SaveSettings", attribute.dump(2));
}

// ---- the lists -------------------------------------------------------------------------

void TestModelSettingViewController::selectButtonClicked(QObject* sender) {
  for (int slot = 0; slot < kSlots; ++slot) {
    if (selectButtons_[size_t(slot)] != sender) continue;
    // Closing the others first keeps at most one list open. The clicked slot then toggles, so a
    // second click on the same box closes its list.
    for (int other = 0; other < kSlots; ++other)
      if (other != slot && listOpen_[size_t(other)]) removeListView(other);
    if (listOpen_[size_t(slot)]) removeListView(slot);
    else configureListView(slot);
    return;
  }
}

void TestModelSettingViewController::configureListView(int slot) {
  if (listOpen_[size_t(slot)]) return;
  ContentListView* list = lists_[size_t(slot)];
  const QStringList& items = choices(slot);
  list->setDelegate(this);
  list->setDataSourceArray(items);
  const QWidget* box = boxes_[size_t(slot)];
  // Converts a point 2 pixels below the box into the sheet's coordinates, which setGeometry needs
  // because the list's parent is the sheet.
  const QPoint at = box->mapTo(this, QPoint(0, box->height() + 2));
  list->setGeometry(at.x(), at.y(), box->width(), ContentListView::listHeight(int(items.size()), kRowCaps[slot < 4 ? 0 : 1]));
  list->show();
  // The lists were created before the panels and so lie beneath them; without raise() an open list
  // would be covered.
  list->raise();
  listOpen_[size_t(slot)] = true;
}

// Harmless on a closed slot. This and configureListView are the places that change listOpen_,
// which keeps the flag in step with hide and show.
void TestModelSettingViewController::removeListView(int slot) {
  if (listOpen_[size_t(slot)]) lists_[size_t(slot)]->hide();
  listOpen_[size_t(slot)] = false;
}

void TestModelSettingViewController::mousePressEvent(QMouseEvent* event) {
  // childAt gives null over the bare background, which matches no list, so a press there closes
  // whatever is open.
  QWidget* hit = childAt(event->position().toPoint());
  for (int slot = 0; slot < kSlots; ++slot)
    if (listOpen_[size_t(slot)] && hit != lists_[size_t(slot)]) removeListView(slot);
  event->accept();
}

// ---- the window ------------------------------------------------------------------------

TestModelSettingWindowController::TestModelSettingWindowController(TestModelSettingViewController* content)
    : DialogWindowController(Kind::closable, Level::normal, content, false) {
  // Using the content's text() gives the window title the same translation source as the sheet's
  // own heading.
  setWindowTitle(content->text("Test model settings"));
}
