#include "ViewController/Main/Bottom/DuplicateFiles/DuplicateFilesViewController.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "Shared/AppConstants.h"
#include "Shared/Defaults.h"
#include "Shared/DefaultsKeys.h"
#include "Shared/InterfaceLanguage.h"
#include "Extension/ApplicationExtension.h"
#include "Extension/ColorExtension.h"
#include "Extension/FontExtension.h"
#include "Extension/Localize.h"
#include "Kit/Bundle.h"
#include "LogicalLayer/ConfigModule/TwkOnlineFireBaseCfg.h"
#include "View/HighLightButton.h"

using namespace AppConstants;

namespace {

constexpr int kMarginTop = 96;
constexpr int kTitleHeight = 36;
constexpr int kSubTitleHeight = 20;
constexpr int kPanelTop = 210;
constexpr int kPanelTextInset = 28;
constexpr int kPanelImageSide = 150;

// One of the two panels: a rounded gradient card with its picture.
class PgrPanel : public QWidget {
 public:
  PgrPanel(QWidget* parent, QColor top, QColor bottom, QString image)
      : QWidget(parent), top_(top), bottom_(bottom), image_(std::move(image)) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius8 * 2, radius8 * 2);
    QLinearGradient fill(0, 0, width(), height());
    fill.setColorAt(0, top_);
    fill.setColorAt(1, bottom_);
    p.fillPath(path, fill);
    const QRect picture(width() - kPanelImageSide - 24, height() - kPanelImageSide - 24, kPanelImageSide,
                        kPanelImageSide);
    p.drawImage(picture, vc::kit::Bundle::main().image(image_, picture.size()));
  }

 private:
  QColor top_, bottom_;
  QString image_;
};

QLabel* label(QWidget* parent, QRect frame, Qt::Alignment alignment) {
  auto* l = new QLabel(parent);
  l->setGeometry(frame);
  l->setAlignment(alignment | Qt::AlignVCenter);
  l->setTextFormat(Qt::PlainText);
  return l;
}

void colour(QLabel* l, const QColor& c) {
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, c);
  l->setPalette(p);
}

}  // namespace

DuplicateFilesViewController::DuplicateFilesViewController(QWidget* parent, Defaults* defaults,
                                                           TwkOnlineFireBaseCfg* urlConfig, Workspace workspace)
    : vc::kit::View(parent),
      defaults_(defaults ? *defaults : Defaults::standard()),
      urlConfig_(urlConfig ? *urlConfig : TwkOnlineFireBaseCfg::sharedInstance()),
      workspace_(std::move(workspace)) {
  if (!workspace_.isInstalledApp) workspace_.isInstalledApp = [](const QString& id) { return Application::isInstalledApp(id); };
  if (!workspace_.openApp) workspace_.openApp = [](const QString& id) { Application::openAppWithBundleIdentifier(id); };
  if (!workspace_.openBrowser) workspace_.openBrowser = [](const QString& url) { Application::openBrower(url); };
  buildViews();
  setupUI();
}

DuplicateFilesViewController::~DuplicateFilesViewController() = default;

void DuplicateFilesViewController::buildViews() {
  resize(kWidth, kHeight);
  layer().setBackgroundColor(QColor(Qt::white));
  const int contentWidth = 2 * kPanelWidth + kPanelGap;
  const int left = (kWidth - contentWidth) / 2;
  titleLabel_ = label(this, {left, kMarginTop, contentWidth, kTitleHeight}, Qt::AlignHCenter);
  subTitleLabel_ = label(this, {left, kMarginTop + kTitleHeight + 12, contentWidth, kSubTitleHeight}, Qt::AlignHCenter);

  auto* photos = new PgrPanel(this, colorWithHex(QStringLiteral("#4FA3FF")), colorWithHex(QStringLiteral("#1F6FF0")),
                              QStringLiteral("icon_pgr_photos"));
  photos->setGeometry(left, kPanelTop, kPanelWidth, kPanelHeight);
  auto* files = new PgrPanel(this, colorWithHex(QStringLiteral("#35C9A5")), colorWithHex(QStringLiteral("#14A085")),
                             QStringLiteral("icon_pgr_files"));
  files->setGeometry(left + kPanelWidth + kPanelGap, kPanelTop, kPanelWidth, kPanelHeight);
  const int textWidth = kPanelWidth - 2 * kPanelTextInset;
  photoTitleLabel_ = label(photos, {kPanelTextInset, 28, textWidth, 32}, Qt::AlignLeft);
  photoSubTitleLabel_ = label(photos, {kPanelTextInset, 64, textWidth, 20}, Qt::AlignLeft);
  filesTitleLabel_ = label(files, {kPanelTextInset, 28, textWidth, 32}, Qt::AlignLeft);
  filesSubTitleLabel_ = label(files, {kPanelTextInset, 64, textWidth, 20}, Qt::AlignLeft);

  launchButton_ = new HighLightButton(this);
  launchButton_->setGeometry((kWidth - kButtonWidth) / 2, kPanelTop + kPanelHeight + 48, kButtonWidth, kButtonHeight);
  // The button's look, as the page gives it when the button is connected.
  applyPrimaryStyle(launchButton_, sfProFont(13));
  launchButton_->setCustomTitle(text("Go to Download"));
  connect(launchButton_, &QAbstractButton::clicked, this, &DuplicateFilesViewController::launchButtonClicked);
}

void DuplicateFilesViewController::setupUI() {
  const QColor white(Qt::white);
  colour(titleLabel_, colorWithHex(QString::fromLatin1(blackColorHex)));
  titleLabel_->setFont(sfProBoldFont(28));
  colour(subTitleLabel_, colorWithHex(QString::fromLatin1(grayColorHex)));
  subTitleLabel_->setFont(sfProFont(14));
  for (QLabel* l : {photoTitleLabel_, filesTitleLabel_}) {
    colour(l, white);
    l->setFont(sfProFont(24));
  }
  for (QLabel* l : {photoSubTitleLabel_, filesSubTitleLabel_}) {
    colour(l, white);
    l->setFont(sfProFont(14));
  }
}

QString DuplicateFilesViewController::text(const char* english) const {
  return localize(QString::fromUtf8(english), defaults_, vc::kit::Bundle::main());
}

void DuplicateFilesViewController::showEvent(QShowEvent* event) {
  vc::kit::View::showEvent(event);
  changeTextDisplay();
  languageToken_ = InterfaceLanguage::observeChanges(this, [this] { changeTextDisplay(); });
}

void DuplicateFilesViewController::hideEvent(QHideEvent* event) {
  vc::kit::View::hideEvent(event);
  languageToken_.reset();
}

void DuplicateFilesViewController::changeTextDisplay() {
  titleLabel_->setText(text("Pellgrue"));
  subTitleLabel_->setText(
      text("Remove duplicate files and smaller photos\xEF\xBC\x8Crelease space to boost your Mac\xE2\x80\x99s performance"));
  photoTitleLabel_->setText(text("Photos"));
  photoSubTitleLabel_->setText(text("Duplicate or similar photos"));
  filesTitleLabel_->setText(text("Files"));
  filesSubTitleLabel_->setText(text("Duplicate redundant files"));
  checkIsInstalledPGR();
  const std::string code = defaults_.get(DefaultsKeys::currentLanguageCode).toStdString();
  pgrDownloadURL_ = QString::fromStdString(urlConfig_.getPgrReferPage(code));
}

void DuplicateFilesViewController::checkIsInstalledPGR() {
  const bool installed = workspace_.isInstalledApp(QString::fromLatin1(pgrBundleIdentifier));
  launchButton_->setCustomTitle(installed ? text("Launch") : text("Go to Download"));
}

void DuplicateFilesViewController::launchButtonClicked() {
  const QString id = QString::fromLatin1(pgrBundleIdentifier);
  if (workspace_.isInstalledApp(id)) {
    workspace_.openApp(id);
  } else {
    workspace_.openBrowser(pgrDownloadURL_);
  }
}
