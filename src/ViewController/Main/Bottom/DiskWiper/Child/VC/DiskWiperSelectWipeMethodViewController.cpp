#include "ViewController/Main/Bottom/DiskWiper/Child/VC/DiskWiperSelectWipeMethodViewController.h"

#include <QCheckBox>
#include <QLabel>
#include <QTextStream>

#include "Shared/AppConstants.h"
#include "Shared/NotificationNames.h"
#include "Shared/StepJump.h"
#include "Shared/UserInfoKeys.h"
#include "Extension/FontExtension.h"
#include "Kit/Bundle.h"
#include "Kit/ScrollView.h"
#include "View/BorderButton.h"
#include "View/HighLightButton.h"
#include "ViewController/Alert/SheetPresenter.h"
#include "ViewController/Main/Bottom/Clone/Child/View/CloneLook.h"

using namespace AppConstants;

namespace {
constexpr int kMargin = 40;
constexpr int kGridTop = DiskWiperStepHeader::kBottom + 16;
constexpr int kButtonWidth = 120;
constexpr int kButtonHeight = 32;
}  // namespace

DiskWiperSelectWipeMethodViewController::Grid DiskWiperSelectWipeMethodViewController::gridFrames(
    const std::vector<int>& widths, int width) {
  Grid grid;
  std::vector<std::vector<size_t>> rows(1);
  int x = 0;
  for (size_t i = 0; i < widths.size(); ++i) {
    if (width < x + widths[i] && !rows.back().empty()) {
      rows.emplace_back();
      x = 0;
    }
    rows.back().push_back(i);
    x += widths[i] + kGap;
  }
  grid.frames.resize(widths.size());
  for (size_t r = 0; r < rows.size(); ++r) {
    int total = -kGap;
    for (size_t i : rows[r]) total += widths[i] + kGap;
    int left = (width - total) / 2;
    for (size_t i : rows[r]) {
      grid.frames[i] = QRect(left, int(r) * kRowPitch, widths[i], WiperMethodView::kHeight);
      left += widths[i] + kGap;
    }
  }
  grid.height = widths.empty() ? 0 : WiperMethodView::kHeight + kRowPitch * (int(rows.size()) - 1);
  return grid;
}

DiskWiperSelectWipeMethodViewController::DiskWiperSelectWipeMethodViewController(const CloneScreenEnvironment& env,
                                                                                 QWidget* parent)
    : CloneStepViewController(env, parent),
      header_(this, 1),
      containerView_(new QWidget(this)),
      scrollView_(new vc::kit::ScrollView(containerView_)),
      eraseTipsButton_(new QCheckBox(this)),
      eraseNoteLabel_(new QLabel(this)),
      nextButton_(new HighLightButton(this)),
      cancelButton_(new BorderButton(this)) {
  scrollView_->setBorderType(vc::kit::ScrollView::BorderType::none);
  scrollView_->setScrollerStyle(vc::kit::ScrollView::ScrollerStyle::overlay);
  scrollView_->setHasHorizontalScroller(false);
  scrollView_->setDrawsBackground(false);
  scrollView_->setBackgroundColor(Qt::transparent);
  eraseTipsButton_->setFont(sfProFont(13));
  eraseTipsButton_->setFocusPolicy(Qt::NoFocus);
  eraseTipsButton_->setChecked(true);
  connect(eraseTipsButton_, &QCheckBox::clicked, this, [this](bool on) { freeSpaceWanted_ = on; });
  CloneLook::styleLabel(eraseNoteLabel_, sfProFont(12), grayColorHex);
  eraseNoteLabel_->setTextFormat(Qt::PlainText);
  eraseNoteLabel_->hide();
  CloneLook::stylePrimary(nextButton_, sfProFont(13), QStringLiteral("Next"));
  connect(nextButton_, &HighLightButton::clicked, this, [this] { nextButtonClicked(); });
  cancelButton_->setTitleFont(sfProFont(13));
  cancelButton_->setTitleColor(CloneLook::hex(blackColorHex));
  cancelButton_->setDisabledTextColor(CloneLook::hex("#D6D6D6"));
  cancelButton_->setNormalBackgroundColor(CloneLook::hex("#FFFFFF"));
  cancelButton_->setDisabledBackgroundColor(CloneLook::hex("#FFFFFF"));
  cancelButton_->setHoverBackgroundColor(CloneLook::hex("#F2F6FA"));
  cancelButton_->setPressedBackgroundColor(CloneLook::hex("#E4E9F0"));
  cancelButton_->setBorderColor(QColor(0, 0, 0, 51));
  cancelButton_->setBorderWidth(1);
  cancelButton_->setCornerRadius(radius8);
  cancelButton_->setFocusPolicy(Qt::NoFocus);
  connect(cancelButton_, &BorderButton::clicked, this, [this] { cancelButtonClicked(); });
  resize(940, 720);
}

void DiskWiperSelectWipeMethodViewController::resizeEvent(QResizeEvent*) {
  const int w = width() - 2 * kMargin;
  header_.layout(kMargin, w);
  const int buttonsTop = height() - 40 - kButtonHeight;
  eraseTipsButton_->setGeometry(kMargin, buttonsTop - 58, w, 24);
  eraseNoteLabel_->setGeometry(kMargin + 24, buttonsTop - 34, w - 24, 18);
  containerView_->setGeometry(kMargin, kGridTop, w, std::max(0, buttonsTop - 64 - kGridTop));
  cancelButton_->setGeometry(width() / 2 - kButtonWidth - 8, buttonsTop, kButtonWidth, kButtonHeight);
  nextButton_->setGeometry(width() / 2 + 8, buttonsTop, kButtonWidth, kButtonHeight);
  if (!tiles_.empty()) showWiperMethodGridView();
}

void DiskWiperSelectWipeMethodViewController::viewWillAppear() {
  header_.setTexts([this](const char* t) { return text(t); }, text("Choose how the data is overwritten"));
  nextButton_->setCustomTitle(text("Next"));
  cancelButton_->setCustomTitle(text("Cancel"));
  eraseTipsButton_->setText(text("Erase only the recoverable data in the blank area"));
  eraseNoteLabel_->setText(text("Only a whole wipe is possible here: everything on it will be erased."));
  resizeEvent(nullptr);
  observe(NotificationName::diskWiperSendTarget, [this](const vc::Notification& n) {
    const auto* c = n.get<WipeChoice>(UserInfoKey::wipeChoiceKey);
    if (!c) return;
    // The target only: the method stays the one chosen here.
    choice_.type = c->type;
    choice_.disk = c->disk;
    choice_.volume = c->volume;
    showScope();
  });
  showScope();
  getWiperMethodList();
}

void DiskWiperSelectWipeMethodViewController::showScope() {
  const bool possible = choice_.freeSpacePossible();
  eraseTipsButton_->setEnabled(possible);
  eraseTipsButton_->setChecked(possible && freeSpaceWanted_);
  eraseNoteLabel_->setVisible(!possible);
}

void DiskWiperSelectWipeMethodViewController::getWiperMethodList() {
  methods_ = DiskWiperMethodFetcher::shared().dataModelArray();
  choice_.method.reset();
  showWiperMethodGridView();
  choose(methods_.front());
}

void DiskWiperSelectWipeMethodViewController::showWiperMethodGridView() {
  for (WiperMethodView* tile : tiles_) delete tile;
  tiles_.clear();
  auto* document = new QWidget;
  std::vector<int> widths;
  for (const DiskWiperMethodModel& m : methods_) widths.push_back(WiperMethodView::widthFor(m));
  const int w = containerView_->width();
  const Grid grid = gridFrames(widths, w);
  for (size_t i = 0; i < methods_.size(); ++i) {
    auto* tile = new WiperMethodView(document);
    tile->setWiperMethodModelData(methods_[i]);
    tile->setDelegate(this);
    tile->setGeometry(grid.frames[i]);
    tile->setChosen(choice_.method == methods_[i].wiperMethodType);
    tiles_.push_back(tile);
  }
  document->resize(w, grid.height);
  document->setMinimumSize(w, grid.height);
  const bool scrolls = grid.height > containerView_->height();
  scrollView_->setGeometry(0, 0, w, scrolls ? containerView_->height() : grid.height);
  scrollView_->setWidget(document);  // releases the previous grid
  scrollView_->setBoundsOrigin(QPoint(0, 0));
}

void DiskWiperSelectWipeMethodViewController::choose(const DiskWiperMethodModel& model) {
  choice_.method = model.wiperMethodType;
  choice_.methodName = model.methodName;
  for (WiperMethodView* tile : tiles_)
    tile->setChosen(tile->wiperMethodModel() && tile->wiperMethodModel()->wiperMethodType == model.wiperMethodType);
}

void DiskWiperSelectWipeMethodViewController::wiperMethodViewDidClick(WiperMethodView*,
                                                                      const DiskWiperMethodModel& model) {
  QTextStream(stdout) << "wiperMethodType == " << QString::fromLatin1(rawValue(model.wiperMethodType)) << "\n";
  choose(model);
}

void DiskWiperSelectWipeMethodViewController::nextButtonClicked() {
  QTextStream(stdout) << "nextButtonClicked\n";
  showAlert();
}

void DiskWiperSelectWipeMethodViewController::cancelButtonClicked() {
  QTextStream(stdout) << "cancelButtonClicked\n";
  postStepJump(NotificationName::diskWiperJumpVC, DiskWiperStepType::diskWiperSelectWipeMethodVC,
               DiskWiperStepType::diskWiperSelectDiskVC, *env_.center);
}

void DiskWiperSelectWipeMethodViewController::showAlert() {
  if (alert_) return;
  choice_.freeSpace = eraseTipsButton_->isEnabled() && eraseTipsButton_->isChecked();
  QString description =
      choice_.freeSpace
          ? text("Only the free space of '%@' will be wiped: its files stay as they are, and the deleted data in "
                 "that space can never be recovered. Do you want to wipe")
          : text("All the data on container '%@' will be permanently wiped. There is no way to recover the data in "
                 "the future. Do you want to wipe");
  description.replace(description.indexOf(QLatin1String("%@")), 2, choice_.displayName());
  auto* alert = new AlertViewController;
  QPointer<AlertViewController> sheet(alert);
  alert->configure({vc::kit::Bundle::main().image(QStringLiteral("icon_warning"), QSize(96, 96)), text("Warning"),
                    description, text("Continue"), text("No")},
                   [this, sheet](AlertViewController::ButtonType button) {
                     if (!sheet) return;
                     env_.presenter->dismiss(sheet.data());
                     if (button != AlertViewController::ButtonType::sure) return;
                     postStepJump(NotificationName::diskWiperJumpVC, DiskWiperStepType::diskWiperSelectWipeMethodVC,
                                  DiskWiperStepType::diskWiperWipingVC, *env_.center);
                     env_.center->post(NotificationName::diskWiperSendChoice, {{UserInfoKey::wipeChoiceKey, choice_}});
                     env_.center->post(NotificationName::sideBarAddMaskView);
                   });
  alert_ = alert;
  env_.presenter->present(alert, this);
}
