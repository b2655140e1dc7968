/*
 * Draws one product tile and tracks which tile has the hover through a static pointer shared by
 * all tiles. Entering, pressing and releasing only show, recolour or hide the cover label laid
 * over the icon and caption. The product set by setOSEntryData() supplies both and is handed to
 * onClick on release.
 */
#include "ViewController/Main/Bottom/OSInstaller/Child/View/OSView.h"

#include <QFontMetrics>
#include <QLabel>

#include "Shared/AppConstants.h"
#include "Extension/FontExtension.h"
#include "FuncLayer/LibOsInstaller/MacOsProductEntry.h"
#include "Kit/Bundle.h"
#include "Kit/Layer.h"
#include "Tools/IconHelper.h"
#include "Tools/TextHelper.h"
#include "ViewController/Main/Bottom/Clone/Child/View/CloneLook.h"

using namespace AppConstants;

// A QPointer turns null by itself when the hovered tile is destroyed, so the next enter event
// never touches a dead tile.
QPointer<OSView> OSView::currentlyHoveredView_;

namespace {
constexpr int kIconSide = 28;
constexpr int kIconLeft = 12;
}  // namespace

OSView::OSView(QWidget* parent)
    : vc::kit::View(parent),
      iconImageView_(new QLabel(this)),
      nameLabel_(new QLabel(this)),
      selectLabel_(new QLabel(this)) {
  layer().setBackgroundColor(CloneLook::hex("#EDF4F5"));
  layer().setCornerRadius(kHeight / 2.0);
  layer().setMasksToBounds(true);
  CloneLook::styleLabel(nameLabel_, sfProBoldFont(13), "#000000");
  // Plain text keeps a name with markup characters from being rendered as rich text.
  nameLabel_->setTextFormat(Qt::PlainText);
  CloneLook::styleLabel(selectLabel_, sfProBoldFont(13), "#FFFFFF");
  selectLabel_->setAlignment(Qt::AlignCenter);
  // The cover belongs to the tile: showing it under the pointer must not move the hover to it.
  selectLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
  selectLabel_->hide();
  setMouseTracking(true);
  setCursor(Qt::PointingHandCursor);
}

QString OSView::caption(const MacOsProductEntry& entry) {
  return QStringLiteral("%1 (%2)").arg(QString::fromStdString(entry.osName.value_or("")),
                                       QString::fromStdString(entry.osVersion.value_or("")));
}

int OSView::tileWidth(const MacOsProductEntry& entry) {
  // resizeEvent spends 48 left of the caption and 10 right of it, 58 in all, so the allowance of
  // 62 leaves 4 to absorb the fraction cut off by int(): a caption 150.7 wide gives 212.
  return int(TextHelper::widthOfString(caption(entry), sfProBoldFont(13))) + kTextAllowance;
}

void OSView::setOSEntryData(std::shared_ptr<const MacOsProductEntry> entry) {
  osEntry_ = std::move(entry);
  // A null entry is stored, but the caption and icon stay as they were.
  if (!osEntry_) return;
  nameLabel_->setText(caption(*osEntry_));
  // A missing version is passed on as nullopt, distinct from an empty text.
  const auto version = osEntry_->osVersion ? std::optional(QString::fromStdString(*osEntry_->osVersion)) : std::nullopt;
  const QImage icon =
      vc::kit::Bundle::main().image(IconHelper::getIconImageWithOSVersion(version), QSize(kIconSide, kIconSide));
  iconImageView_->setPixmap(QPixmap::fromImage(icon));
}

void OSView::setSelectTitle(const QString& title) { selectLabel_->setText(title); }

void OSView::resizeEvent(QResizeEvent*) {
  iconImageView_->setGeometry(kIconLeft, (height() - kIconSide) / 2, kIconSide, kIconSide);
  const int textLeft = kIconLeft + kIconSide + 8;
  nameLabel_->setGeometry(textLeft, 0, width() - textLeft - 10, height());
  selectLabel_->setGeometry(rect());
}

void OSView::showCover(const char* colorHex) {
  // The radius, 48 / 2 = 24, repeats the tile's own, so the cover has the same pill shape.
  selectLabel_->setStyleSheet(QStringLiteral("background:%1;color:white;border-radius:%2px;")
                                  .arg(QLatin1String(colorHex))
                                  .arg(kHeight / 2));
  selectLabel_->show();
  selectLabel_->raise();
}

void OSView::resetHoverState() { selectLabel_->hide(); }

void OSView::enterEvent(QEnterEvent*) {
  // The former tile is cleared here as well, so that two covers never show even if its leave event
  // comes late.
  if (currentlyHoveredView_ && currentlyHoveredView_ != this) currentlyHoveredView_->resetHoverState();
  currentlyHoveredView_ = this;
  showCover(osInstallerHoverBgHex);
}

void OSView::leaveEvent(QEvent*) {
  // A late leave event from a tile that has already lost the hover must not clear the new tile's
  // record.
  if (currentlyHoveredView_ != this) return;
  resetHoverState();
  currentlyHoveredView_ = nullptr;
}

void OSView::mousePressEvent(QMouseEvent*) { showCover(pressBlueBgHex); }

void OSView::mouseReleaseEvent(QMouseEvent*) {
  // The cover stays hidden after a click until the next enter or press.
  resetHoverState();
  // The handler gets an empty product instead of a null pointer, so it can read the entry without
  // a check.
  if (onClick) onClick(this, osEntry_ ? osEntry_ : std::make_shared<const MacOsProductEntry>());
}
